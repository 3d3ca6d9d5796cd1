#ifndef FENTRA_COSMOLOGY_DISTANCE_TABLE_H
#define FENTRA_COSMOLOGY_DISTANCE_TABLE_H

#include <array>

#include "cosmology/cosmology.h"

// Running sums of 300000 / (a^2 H(a)) over 1000 scale factors a_i = a_min + i*step,
// step = (a_max - a_min) / 999, by the midpoint rule: the difference of two entries is the
// comoving distance (h^-1 Mpc) between their scale factors. Entry 0 holds an offset that
// cancels in every difference.
class distance_table {
 public:
  static constexpr int size = 1000;

  distance_table(const cosmology& model, double a_min, double a_max);

  // Linear interpolation at scale factor x. The index is kept inside the table, so a
  // scale factor at or just beyond either end extrapolates from the end bin.
  double at(double x) const {
    const double p = (x - a_min_) / step_;
    int i = 0;
    if (p >= size - 2)
      i = size - 2;
    else if (p > 0)
      i = static_cast<int>(p);
    const double f = p - i;
    return (1.0 - f) * entries_[i] + f * entries_[i + 1];
  }

 private:
  double a_min_;
  double step_;
  std::array<double, size> entries_;
};

#endif
