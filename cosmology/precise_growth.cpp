#include <cmath>
#include <limits>
#include <vector>

#include "cosmology/cosmology.h"
#include "cosmology/precise_arrays.h"
#include "cosmology/precise_chunks.h"
#include "cosmology/precise_elements.h"
#include "cosmology/precise_model.h"
#include "cosmology/unfilled_result.h"
#include "framework/attribute/attribute_queries.h"

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
const char* const growth_rate_name = "redshift_to_growth_rate";

// G = D / a and a for one chunk. Redshifts z >= 0 take the table in u = sqrt(a), placed
// by a loop without branches or lookups; blueshifts, invalid and unreachable redshifts are
// set at the end.
void growth_over_a(const precise_model& model, const double* __restrict z, double* __restrict g,
                   double* __restrict a) {
  const piecewise_polynomial& table = model.growth_over_a();
  int cell[precise_chunk];
  double t[precise_chunk];
  for (int i = 0; i < precise_chunk; ++i) a[i] = 1.0 / (1.0 + z[i]);
  for (int i = 0; i < precise_chunk; ++i) table.place(std::sqrt(a[i]), cell[i], t[i]);
  table.at_each(cell, t, g, precise_chunk);
  const double latest = model.latest_scale_factor();
  for (int i = 0; i < precise_chunk; ++i) {
    const double zi = z[i];
    if (zi >= 0.0 && zi < std::numeric_limits<double>::infinity()) continue;
    const bool reachable_blueshift = zi > -1.0 && zi < 0.0 && a[i] < latest;
    g[i] = reachable_blueshift ? model.growth_over_a_beyond_today(zi) : nan_value;
  }
}

// Growth needs a model that starts at a = 0 with Omega_m > 0.
bool growing_mode(const precise_model& model, const char* operation, const char* results) {
  if (!model.supported()) {
    precise_elements::report_nan(operation, "needs finite parameters and Omega_m > 0", results);
    return false;
  }
  if (model.bounced()) {
    precise_elements::report_nan(operation, "the model bounces and has no growing mode from a = 0",
                                 results);
    return false;
  }
  return true;
}

// Checks the arguments and the model of the growth factor (each problem reported once),
// then calls run(computes, convert) with convert the conversion of one chunk of redshifts.
template <class Run>
void with_growth_conversion(const cosmology& c, int normalisation, bool readable, Run run) {
  const char* const name = "redshift_to_growth_precise";
  const std::shared_ptr<const precise_model> model =
      precise_model::of(c.omega_matter, c.omega_lambda);
  bool computes = false;
  if (normalisation != 0 && normalisation != 1) {
    precise_elements::report_nan(name, "normalisation must be 0 or 1", "growth factors");
  } else {
    computes = growing_mode(*model, name, "growth factors") && readable;
  }
  // D = a G; divided by G today for D(0) = 1, which then holds exactly at z = 0.
  const double divisor = computes && normalisation == 1 ? model->growth_over_a_today() : 1.0;
  run(computes, [&](const double* zs, double* d) {
    double a[precise_chunk];
    growth_over_a(*model, zs, d, a);
    for (int i = 0; i < precise_chunk; ++i) d[i] = a[i] * d[i] / divisor;
  });
}

// The same for the growth rate.
template <class Run>
void with_growth_rate_conversion(const cosmology& c, bool readable, Run run) {
  const std::shared_ptr<const precise_model> model =
      precise_model::of(c.omega_matter, c.omega_lambda);
  const bool computes = growing_mode(*model, growth_rate_name, "growth rates") && readable;
  run(computes, [&](const double* zs, double* f) {
    double a[precise_chunk];
    growth_over_a(*model, zs, f, a);
    for (int i = 0; i < precise_chunk; ++i) f[i] = model->growth_rate(a[i], f[i]);
  });
}

}  // namespace

Attribute cosmology::redshift_to_growth_precise(Attribute& z, int normalisation) {
  Attribute result = unfilled_result(attribute_size(z));
  const bool readable =
      precise_elements::readable(z, "redshift_to_growth_precise", "growth factors");
  with_growth_conversion(*this, normalisation, readable, [&](bool computes, auto convert) {
    precise_elements::convert_and_wait(z, result, computes, convert);
  });
  return result;
}

Attribute cosmology::redshift_to_growth_rate(Attribute& z) {
  Attribute result = unfilled_result(attribute_size(z));
  const bool readable = precise_elements::readable(z, growth_rate_name, "growth rates");
  with_growth_rate_conversion(*this, readable, [&](bool computes, auto convert) {
    precise_elements::convert_and_wait(z, result, computes, convert);
  });
  return result;
}

void precise_growth(const cosmology& model, const double* z, double* out, std::size_t n,
                    int normalisation) {
  with_growth_conversion(model, normalisation, true, [&](bool computes, auto convert) {
    precise_arrays_detail::convert_all(z, out, n, computes, convert);
  });
}

void precise_growth_rates(const cosmology& model, const double* z, double* out, std::size_t n) {
  with_growth_rate_conversion(model, true, [&](bool computes, auto convert) {
    precise_arrays_detail::convert_all(z, out, n, computes, convert);
  });
}
