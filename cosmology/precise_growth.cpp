#include <cmath>
#include <limits>
#include <vector>

#include "cosmology/cosmology.h"
#include "cosmology/precise_elements.h"
#include "cosmology/precise_model.h"

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// G = D / a for each redshift. Redshifts z >= 0 take the table in u = sqrt(a) with no
// branch in the loop; blueshifts, invalid and unreachable redshifts are set afterwards.
std::vector<double> growth_over_a(const precise_model& model, const std::vector<double>& z) {
  const piecewise_polynomial& g = model.growth_over_a();
  const std::size_t n = z.size();
  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = g(std::sqrt(1.0 / (1.0 + z[i])));
  const double latest = model.latest_scale_factor();
  for (std::size_t i = 0; i < n; ++i) {
    const double zi = z[i];
    if (zi >= 0.0 && zi < std::numeric_limits<double>::infinity()) continue;
    const bool reachable_blueshift = zi > -1.0 && zi < 0.0 && 1.0 / (1.0 + zi) < latest;
    out[i] = reachable_blueshift ? model.growth_over_a_beyond_today(zi) : nan_value;
  }
  return out;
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

}  // namespace

Attribute cosmology::redshift_to_growth_precise(Attribute& z, int normalisation) {
  const char* const name = "redshift_to_growth_precise";
  Attribute result = precise_elements::result_like(z);
  const index_range range = precise_elements::own_range(result);
  std::vector<double> values = precise_elements::read(z, range, name, "growth factors");
  const std::shared_ptr<const precise_model> model = precise_model::of(omega_matter, omega_lambda);
  std::vector<double> d(values.size(), nan_value);
  if (normalisation != 0 && normalisation != 1) {
    precise_elements::report_nan(name, "normalisation must be 0 or 1", "growth factors");
  } else if (growing_mode(*model, name, "growth factors")) {
    d = growth_over_a(*model, values);
    // D = a G; divided by G today for D(0) = 1, which then holds exactly at z = 0.
    const double divisor = normalisation == 1 ? model->growth_over_a_today() : 1.0;
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = d[i] / (1.0 + values[i]) / divisor;
  }
  precise_elements::write_and_wait(result, range, d);
  return result;
}

Attribute cosmology::redshift_to_growth_rate(Attribute& z) {
  const char* const name = "redshift_to_growth_rate";
  Attribute result = precise_elements::result_like(z);
  const index_range range = precise_elements::own_range(result);
  std::vector<double> values = precise_elements::read(z, range, name, "growth rates");
  const std::shared_ptr<const precise_model> model = precise_model::of(omega_matter, omega_lambda);
  std::vector<double> f(values.size(), nan_value);
  if (growing_mode(*model, name, "growth rates")) {
    f = growth_over_a(*model, values);
    for (std::size_t i = 0; i < f.size(); ++i) f[i] = model->growth_rate(1.0 / (1.0 + values[i]), f[i]);
  }
  precise_elements::write_and_wait(result, range, f);
  return result;
}
