#include "cosmology/growth_table.h"

#include <cmath>
#include <limits>

growth_table::growth_table(const cosmology& model) : entries_(last + 1) {
  entries_[0] = 0.0;
  double sum = 0.0;
  for (int i = 1; i <= last; ++i) {
    const double a = i * step;
    const double e = model.hubble(a) / 100.0;
    const double ae = a * e;
    sum = sum + step / (ae * ae * ae);
    entries_[i] = sum * (e * (model.omega_matter * 2.5));
  }
}

double growth_table::at_redshift(double z) const {
  if (std::isnan(z) || z == -1.0) return std::numeric_limits<double>::quiet_NaN();
  const double a = 1.0 / (1.0 + z);
  const double p = a / step;
  // Decided on the double before any conversion, so no out-of-range value is truncated:
  // p >= 10000 truncates above 9999, p <= -1 truncates below 0.
  if (p >= last) return entries_[last];
  if (p <= -1) return entries_[0];
  const int u = static_cast<int>(p);
  const double f = (a - u * step) / step;
  return (1.0 - f) * entries_[u] + f * entries_[u + 1];
}
