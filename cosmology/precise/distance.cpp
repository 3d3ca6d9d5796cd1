#include <cmath>
#include <limits>
#include <vector>

#include "cosmology/cosmology.h"
#include "cosmology/adapters/hubble_constant.h"
#include "cosmology/precise/arrays.h"
#include "cosmology/precise/chunks.h"
#include "cosmology/model/constants.h"
#include "cosmology/precise/elements.h"
#include "cosmology/model/background.h"
#include "cosmology/model/model.h"
#include "cosmology/quantities/chunk_kernels.h"
#include "cosmology/quantities/inverse_fits.h"
#include "cosmology/adapters/unfilled_result.h"
#include "framework/attribute/attribute_queries.h"

namespace {

const char* const forward_name = "redshift_to_distance_precise";
const char* const inverse_name = "distance_to_redshift";

using fentra::background;
using fentra::transverse_form;

// The background of the class's parameters: a cosmological constant, no radiation.
std::shared_ptr<const background> background_of(const cosmology& c) {
  return background::of(c.omega_matter, c.omega_lambda);
}

// The class's curvature_sign forces the transverse form (-1 open, 1 closed, else flat).
transverse_form form_of(const cosmology& c, double omega_k) {
  const fentra::curvature asked = c.curvature_sign == 1    ? fentra::curvature::closed
                                  : c.curvature_sign == -1 ? fentra::curvature::open
                                                           : fentra::curvature::flat;
  return fentra::decide_transverse_form(omega_k, asked);
}

// c/H0 in the requested units, formed as the typed model's kernels form it (divided by h,
// not multiplied by 1/h), so that the class and fentra::model give the same bits.
double hubble_length_in(const cosmology& c, int h_units) {
  return h_units != 0 ? fentra::hubble_length : fentra::hubble_length / c.h;
}

// Hubble-length distance -> requested distance, for one chunk.
__attribute__((target_clones("avx512f", "avx2", "default")))
void apply_form(int distance_type, transverse_form form, double omega_k, double factor,
                const double* z, double* d) {
  if (distance_type == 0) {
    for (int i = 0; i < precise_chunk; ++i) d[i] = factor * d[i];
    return;
  }
  if (distance_type >= 2) fentra::chunk::transverse(form, omega_k, d);
  if (distance_type == 3)
    for (int i = 0; i < precise_chunk; ++i) d[i] = factor * d[i] * (1.0 + z[i]);
  else
    for (int i = 0; i < precise_chunk; ++i) d[i] = factor * d[i] / (1.0 + z[i]);
}

bool supported_model(const background& model, const char* operation, const char* results) {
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
  const std::shared_ptr<const background> model = background_of(c);
  const double omega_k = model->omega_k();
  const transverse_form form = form_of(c, omega_k);
  const bool known_type = distance_type >= 0 && distance_type <= 3;
  const bool known_sign = c.curvature_sign >= -1 && c.curvature_sign <= 1;
  bool computes = false;
  if (!known_type) {
    precise_elements::report_nan(forward_name, "distance type must be 0 to 3", "distances");
  } else if (distance_type >= 2 && !known_sign) {
    precise_elements::report_nan(forward_name, "curvature_sign must be -1, 0 or 1", "distances");
  } else if (usable_hubble_constant(c.h, h_units, forward_name, "distances")) {
    computes = supported_model(*model, forward_name, "distances") && readable;
  }
  const double factor = hubble_length_in(c, h_units);
  run(computes, [&](const double* zs, double* out) {
    fentra::chunk::line_of_sight(*model, zs, out);
    apply_form(distance_type, form, omega_k, factor, zs, out);
  });
}

// The same for the inverse, on chunks of comoving distances.
// chi -> m = 1 - u = chi v(chi) -> z = 1/u^2 - 1 = m (2 - m) / u^2, which keeps the
// relative precision of z down to 0 and gives exactly 0 there.
template <class Run>
void with_redshift_conversion(const cosmology& c, int h_units, bool readable, Run run) {
  const std::shared_ptr<const background> model = background_of(c);
  const bool computes = usable_hubble_constant(c.h, h_units, inverse_name, "redshifts") &&
                        supported_model(*model, inverse_name, "redshifts") && readable;
  // The inverse of the comoving distance needs no transverse form.
  const fentra::inverse_fits fits(model, transverse_form::flat);
  const double length = hubble_length_in(c, h_units);
  run(computes, [&](const double* distances, double* z) {
    double chi[precise_chunk];
    for (int i = 0; i < precise_chunk; ++i) chi[i] = distances[i] / length;
    fits.redshifts(fentra::quantity::comoving, chi, z);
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
