#include "cosmology/table/hubble_arrays.h"

#include <cmath>
#include <limits>

namespace {

// The steps of cosmology::hubble(double), one for one (no contraction, the same roundings),
// so each element is that function's value at 1 / (1 + z); written out here so that the
// loop vectorises, which a call per element would prevent.
__attribute__((target_clones("avx512f", "avx2", "default")))
void rates(double omega_matter, double omega_lambda, const double* z, double* out,
           std::size_t n) {
  constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
  const double omega_k = (1.0 - omega_matter) - omega_lambda;
  for (std::size_t i = 0; i < n; ++i) {
    const double zi = z[i];
    const double a = 1.0 / (1.0 + zi);
    const double a2 = a * a;
    const double a3 = a2 * a;
    double radicand = omega_matter / a3 + omega_lambda;
    radicand += omega_k / a2;
    const bool valid = zi > -1.0 && zi < std::numeric_limits<double>::infinity();
    out[i] = valid ? std::sqrt(radicand) * 100.0 : nan_value;
  }
}

}  // namespace

void hubble_rates(const cosmology& model, const double* z, double* out, std::size_t n) {
  rates(model.omega_matter, model.omega_lambda, z, out, n);
}
