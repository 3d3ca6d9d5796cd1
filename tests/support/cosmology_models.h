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

// A model as the suites' tables name it.
struct named_model {
  const char* name;
  double omega_matter, omega_lambda;
  int curvature_sign;
  cosmology model() const { return cosmology_with(omega_matter, omega_lambda, curvature_sign); }
};

}  // namespace fentra_test

#endif
