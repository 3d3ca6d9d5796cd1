#include "cosmology/numerics/power_series.h"

#include <algorithm>
#include <cmath>

namespace fentra {

// The coefficient of t^(n-1) in p q' - exponent p' q is zero:
//   n p_0 q_n = sum_(j=1..n) (exponent j - (n - j)) p_j q_(n-j).
void power_series(const double* p, int p_terms, double exponent, double* q, int terms) {
  if (terms <= 0) return;
  q[0] = std::pow(p[0], exponent);
  for (int n = 1; n < terms; ++n) {
    double sum = 0.0;
    for (int j = 1; j <= std::min(n, p_terms - 1); ++j)
      sum += (exponent * j - (n - j)) * p[j] * q[n - j];
    q[n] = sum / (n * p[0]);
  }
}

}  // namespace fentra
