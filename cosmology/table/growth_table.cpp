#include "cosmology/table/growth_table.h"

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

namespace {

// at_redshift for every element: the cases are selected, not branched on, and the index
// is kept inside the table whatever the redshift. Cloned per instruction set and chosen
// at run time; vector division rounds exactly as the scalar one, so every clone gives the
// same bits.
template <class Z>
__attribute__((target_clones("avx512f", "avx2", "default")))
void look_up_all(const double* entries, const Z* z, double* __restrict d, int n) {
  constexpr int last = growth_table::last;
  constexpr double step = growth_table::step;
  const double nan_value = std::numeric_limits<double>::quiet_NaN();
  const double today = entries[last];
  const double before_time = entries[0];
  for (int j = 0; j < n; ++j) {
    const double zj = static_cast<double>(z[j]);
    const double a = 1.0 / (1.0 + zj);
    const double p = a / step;
    // Truncation of p for -1 < p < last, kept inside [0, last - 1] for every p: NaN and
    // p <= 0 give 0, and p is bounded before its conversion, so it always fits an int.
    const double positive = p > 0.0 ? p : 0.0;
    const int truncated = static_cast<int>(positive < last ? positive : last);
    const int u = truncated < last - 1 ? truncated : last - 1;
    const double f = (a - u * step) / step;
    const double between = (1.0 - f) * entries[u] + f * entries[u + 1];
    const double value = p >= last ? today : (p <= -1 ? before_time : between);
    const bool undefined = (zj != zj) | (zj == -1.0);  // no finite scale factor
    d[j] = undefined ? nan_value : value;
  }
}

}  // namespace

void growth_table::at_redshifts(const double* z, double* d, int n) const {
  look_up_all(entries_.data(), z, d, n);
}

void growth_table::at_redshifts(const float* z, double* d, int n) const {
  look_up_all(entries_.data(), z, d, n);
}
