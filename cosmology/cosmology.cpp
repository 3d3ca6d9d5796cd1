/*
 * Sets the default flat model and evaluates its expansion rate, which the distance and growth
 * tables sample.
 */
#include "cosmology/cosmology.h"

#include <cmath>

cosmology::cosmology()
    : omega_matter(0.27),
      omega_lambda(0.73),
      parameter_3(0.0001),
      parameter_4(2.73),
      h(0.71),
      parameter_6(-0.95),
      parameter_7(1.0),
      parameter_8(-1.0),
      curvature_sign(0) {}

double cosmology::hubble(double a) const {
  const double a2 = a * a;
  const double a3 = a2 * a;
  double radicand = omega_matter / a3 + omega_lambda;
  const double omega_k = (1.0 - omega_matter) - omega_lambda;
  radicand += omega_k / a2;
  // At a = 1 the terms sum to 1, giving 100; a negative radicand gives NaN.
  return std::sqrt(radicand) * 100.0;
}
