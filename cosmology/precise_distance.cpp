#include <cmath>
#include <limits>
#include <vector>

#include "cosmology/cosmology.h"
#include "cosmology/hubble_constant.h"
#include "cosmology/precise_arrays.h"
#include "cosmology/precise_chunks.h"
#include "cosmology/precise_constants.h"
#include "cosmology/precise_elements.h"
#include "cosmology/precise_model.h"
#include "cosmology/unfilled_result.h"
#include "framework/attribute/attribute_queries.h"

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
const char* const forward_name = "redshift_to_distance_precise";
const char* const inverse_name = "distance_to_redshift";

// Line-of-sight comoving distances in Hubble lengths for one chunk. Redshifts z >= 0 take
// the table in u = 1/sqrt(1 + z): chi = (1 - u) q(u), with 1 - u = z / (s (s + 1)),
// s = sqrt(1 + z), so that chi keeps its relative precision down to z = 0 and is exactly 0
// there. The first loop has no branch and no lookup; blueshifts, invalid and unreachable
// redshifts are set at the end.
__attribute__((target_clones("avx512f", "avx2", "default")))
void line_of_sight(const precise_model& model, const double* z, double* chi) {
  const piecewise_polynomial& mean = model.distance_mean();
  const double earliest = model.earliest_scale_factor();
  int cell[precise_chunk];
  double t[precise_chunk], q[precise_chunk];
  int others = 0;  // blueshifts, invalid and unreachable redshifts
  for (int i = 0; i < precise_chunk; ++i) {
    const double s = std::sqrt(1.0 + z[i]);
    const double inverse = 1.0 / (s * (s + 1.0));
    chi[i] = z[i] * inverse;
    mean.place((s + 1.0) * inverse, cell[i], t[i]);
    others += !(z[i] >= 0.0 && 1.0 / (1.0 + z[i]) > earliest);
  }
  mean.at_each(cell, t, q, precise_chunk);
  for (int i = 0; i < precise_chunk; ++i) chi[i] *= q[i];
  if (others == 0) return;
  const double latest = model.latest_scale_factor();
  for (int i = 0; i < precise_chunk; ++i) {
    const double zi = z[i];
    if (zi >= 0.0 && 1.0 / (1.0 + zi) > earliest) continue;
    const bool reachable_blueshift = zi > -1.0 && zi < 0.0 && 1.0 / (1.0 + zi) < latest;
    chi[i] = reachable_blueshift ? model.distance_beyond_today(zi) : nan_value;
  }
}

enum class transverse_form { flat, sine, hyperbolic_sine };

// Hubble-length distance -> requested distance, for one chunk.
__attribute__((target_clones("avx512f", "avx2", "default")))
void apply_form(int distance_type, transverse_form form, double omega_k, double factor,
                const double* z, double* d) {
  if (distance_type == 0) {
    for (int i = 0; i < precise_chunk; ++i) d[i] = factor * d[i];
    return;
  }
  const double k = std::sqrt(std::fabs(omega_k));  // inverse curvature length, c/H0 = 1
  if (distance_type >= 2) {
    if (form == transverse_form::sine)
      for (int i = 0; i < precise_chunk; ++i) d[i] = std::sin(k * d[i]) / k;
    if (form == transverse_form::hyperbolic_sine)
      for (int i = 0; i < precise_chunk; ++i) d[i] = std::sinh(k * d[i]) / k;
  }
  if (distance_type == 3)
    for (int i = 0; i < precise_chunk; ++i) d[i] = factor * d[i] * (1.0 + z[i]);
  else
    for (int i = 0; i < precise_chunk; ++i) d[i] = factor * d[i] / (1.0 + z[i]);
}

bool supported_model(const precise_model& model, const char* operation, const char* results) {
  if (model.supported()) return true;
  precise_elements::report_nan(operation, "needs finite parameters and Omega_m > 0", results);
  return false;
}

// Checks the arguments and the model of a forward conversion (each problem reported once,
// naming the operation), then calls run(computes, convert) with convert the conversion of
// one chunk of redshifts. readable says whether the input could be read at all.
template <class Run>
void with_distance_conversion(const cosmology& c, int distance_type, int h_units, bool readable,
                              Run run) {
  const double omega_k = (1.0 - c.omega_matter) - c.omega_lambda;
  transverse_form form = transverse_form::flat;
  if (omega_k != 0.0 && c.curvature_sign == 1) form = transverse_form::sine;
  if (omega_k != 0.0 && c.curvature_sign == -1) form = transverse_form::hyperbolic_sine;
  const bool known_type = distance_type >= 0 && distance_type <= 3;
  const bool known_sign = c.curvature_sign >= -1 && c.curvature_sign <= 1;
  const std::shared_ptr<const precise_model> model =
      precise_model::of(c.omega_matter, c.omega_lambda);
  bool computes = false;
  if (!known_type) {
    precise_elements::report_nan(forward_name, "distance type must be 0 to 3", "distances");
  } else if (distance_type >= 2 && !known_sign) {
    precise_elements::report_nan(forward_name, "curvature_sign must be -1, 0 or 1", "distances");
  } else if (usable_hubble_constant(c.h, h_units, forward_name, "distances")) {
    computes = supported_model(*model, forward_name, "distances") && readable;
  }
  const double factor = precise_hubble_length * (h_units != 0 ? 1.0 : 1.0 / c.h);
  run(computes, [&](const double* zs, double* out) {
    line_of_sight(*model, zs, out);
    apply_form(distance_type, form, omega_k, factor, zs, out);
  });
}

// The same for the inverse, on chunks of comoving distances.
// chi -> m = 1 - u = chi v(chi) -> z = 1/u^2 - 1 = m (2 - m) / u^2, which keeps the
// relative precision of z down to 0 and gives exactly 0 there.
template <class Run>
void with_redshift_conversion(const cosmology& c, int h_units, bool readable, Run run) {
  const std::shared_ptr<const precise_model> model =
      precise_model::of(c.omega_matter, c.omega_lambda);
  const bool computes = usable_hubble_constant(c.h, h_units, inverse_name, "redshifts") &&
                        supported_model(*model, inverse_name, "redshifts") && readable;
  const piecewise_polynomial* v = computes ? &model->inverse() : nullptr;  // built on demand
  const double horizon = model->horizon();
  const double to_hubble_lengths = (h_units != 0 ? 1.0 : c.h) / precise_hubble_length;
  run(computes, [&](const double* distances, double* z) {
    int cell[precise_chunk];
    double t[precise_chunk], chi[precise_chunk], w[precise_chunk];
    for (int i = 0; i < precise_chunk; ++i) {
      chi[i] = distances[i] * to_hubble_lengths;
      v->place(chi[i], cell[i], t[i]);
    }
    v->at_each(cell, t, w, precise_chunk);
    for (int i = 0; i < precise_chunk; ++i) {
      const double m = chi[i] * w[i];
      const double u = 1.0 - m;
      z[i] = chi[i] >= 0.0 && chi[i] < horizon ? m * (2.0 - m) / (u * u) : nan_value;
    }
  });
}

}  // namespace

Attribute* cosmology::redshift_to_distance_precise(Attribute& z, int distance_type, int h_units) {
  Attribute* result = new Attribute(unfilled_result(attribute_size(z)));
  const bool readable = precise_elements::readable(z, forward_name, "distances");
  with_distance_conversion(*this, distance_type, h_units, readable,
                           [&](bool computes, auto convert) {
                             precise_elements::convert_and_wait(z, *result, computes, convert);
                           });
  return result;
}

Attribute* cosmology::distance_to_redshift(Attribute& comoving_distance, int h_units) {
  Attribute* result = new Attribute(unfilled_result(attribute_size(comoving_distance)));
  const bool readable = precise_elements::readable(comoving_distance, inverse_name, "redshifts");
  with_redshift_conversion(*this, h_units, readable, [&](bool computes, auto convert) {
    precise_elements::convert_and_wait(comoving_distance, *result, computes, convert);
  });
  return result;
}

void precise_distances(const cosmology& model, const double* z, double* out, std::size_t n,
                       int distance_type, int h_units) {
  with_distance_conversion(model, distance_type, h_units, true, [&](bool computes, auto convert) {
    precise_arrays_detail::convert_all(z, out, n, computes, convert);
  });
}

void precise_redshifts(const cosmology& model, const double* distance, double* out,
                       std::size_t n, int h_units) {
  with_redshift_conversion(model, h_units, true, [&](bool computes, auto convert) {
    precise_arrays_detail::convert_all(distance, out, n, computes, convert);
  });
}
