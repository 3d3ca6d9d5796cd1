#include "cosmology/cosmology.h"
#include "framework/attribute/attribute_sum.h"
#include "host/attribute_arithmetic.h"

// H(a) = 100 * sqrt((Omega_m / a^3 + Omega_Lambda) + Omega_k / a^2), element-wise, with no
// element loop of its own. The order of the steps fixes which distributed arrays exist at
// once and the order of the collective calls; the intermediates are released in reverse
// order of their making: R, S2, S1, M, A3, L, K, A2.
Attribute cosmology::hubble(Attribute& a) {
  const double omega_k = (1.0 - omega_matter) - omega_lambda;
  Attribute a2 = pow(a, 2.0);
  Attribute k = omega_k / a2;
  Attribute_Scalar l = omega_lambda;
  Attribute a3 = pow(a, 3.0);
  Attribute m = omega_matter / a3;
  Attribute s1 = m + l;
  Attribute s2 = s1 + k;
  Attribute r = sqrt(s2);
  return 100.0 * r;
}
