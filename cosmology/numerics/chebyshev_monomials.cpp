#include "cosmology/numerics/chebyshev_monomials.h"

#include <cmath>
#include <stdexcept>

namespace fentra {

std::vector<double> chebyshev_monomials(const std::function<double(double)>& f, double lower,
                                        double upper, int terms) {
  if (terms < 1) throw std::invalid_argument("chebyshev_monomials: terms < 1");
  const long double pi = std::acos(-1.0L);
  const std::size_t n = static_cast<std::size_t>(terms);
  std::vector<long double> values(n), chebyshev(n, 0.0L);
  for (std::size_t j = 0; j < n; ++j) {
    const long double node = std::cos(pi * (j + 0.5L) / terms);
    values[j] = f(static_cast<double>(lower + 0.5L * (upper - lower) * (node + 1.0L)));
  }
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t j = 0; j < n; ++j) chebyshev[k] += values[j] * std::cos(pi * k * (j + 0.5L) / terms);
    chebyshev[k] *= (k == 0 ? 1.0L : 2.0L) / terms;
  }
  // sum_k chebyshev[k] T_k(xi) in powers of xi; T_k's own coefficients (integers below
  // 2^63 for the degrees that fit a double's precision) by T_k = 2 xi T_(k-1) - T_(k-2).
  std::vector<long double> before(n, 0.0L), current(n, 0.0L), sum(n, 0.0L);
  current[0] = 1.0L;  // T_0
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t p = 0; p <= k; ++p) sum[p] += chebyshev[k] * current[p];
    std::vector<long double> next(n, 0.0L);
    for (std::size_t p = 0; p + 1 < n; ++p)
      next[p + 1] = (k == 0 ? 1.0L : 2.0L) * current[p];  // T_1 = xi
    for (std::size_t p = 0; p < n; ++p) next[p] -= k == 0 ? 0.0L : before[p];
    before = current;
    current = next;
  }
  return std::vector<double>(sum.begin(), sum.end());
}

}  // namespace fentra
