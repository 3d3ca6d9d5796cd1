#ifndef FENTRA_COSMOLOGY_GROWTH_TABLE_H
#define FENTRA_COSMOLOGY_GROWTH_TABLE_H

#include <vector>

#include "cosmology/cosmology.h"

// The linear growth factor D(a) = 2.5 Omega_m E(a) * integral_0^a da' / (a' E(a'))^3 on the
// scale factors a_i = i * 0.0001, i = 0..10000, by the right-endpoint rectangle rule.
class growth_table {
 public:
  static constexpr int last = 10000;
  static constexpr double step = 0.0001;

  explicit growth_table(const cosmology& model);

  // D at redshift z by linear interpolation. z <= 0 (a >= 1) gives today's value, z < -1
  // (a < 0) gives 0 (the interpolation towards entry 1 for -0.0001 < a < 0 aside), and NaN
  // or z = -1 (no finite scale factor) give NaN.
  double at_redshift(double z) const;

  // at_redshift of z[0..n) into d[0..n), which must not overlap z: the same values, by a
  // loop without branches that vectorises.
  void at_redshifts(const double* z, double* d, int n) const;
  // The same for float redshifts, each widened to double first.
  void at_redshifts(const float* z, double* d, int n) const;

 private:
  std::vector<double> entries_;
};

#endif
