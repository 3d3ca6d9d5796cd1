#ifndef FENTRA_TESTS_COSMOLOGY_MODELS_H
#define FENTRA_TESTS_COSMOLOGY_MODELS_H

#include "cosmology/cosmology.h"

namespace fentra_test {

// The library's default parameter set with these three replaced, as the suites name models.
inline cosmology cosmology_with(double omega_matter, double omega_lambda, int curvature_sign) {
  cosmology c;
  c.omega_matter = omega_matter;
  c.omega_lambda = omega_lambda;
  c.curvature_sign = curvature_sign;
  return c;
}

}  // namespace fentra_test

#endif
