#ifndef FENTRA_TESTS_COSMOLOGY_REFERENCE_H
#define FENTRA_TESTS_COSMOLOGY_REFERENCE_H

// Reference values of the background quantities by GSL's adaptive quadrature (QAGS) of
// their defining integrals, written out here rather than taken from the library, and the
// closed form of the flat growth factor through GSL's hypergeometric function. Distances
// are in Hubble lengths c/H0.
#include <gsl/gsl_errno.h>
#include <gsl/gsl_sf_hyperg.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "tests/support/quadrature.h"

namespace cosmology_reference {

struct parameters {
  double omega_matter;
  double omega_lambda;
  double omega_k() const { return (1.0 - omega_matter) - omega_lambda; }
  // E^2 at the scale factor a, and its derivative in a.
  double e2(double a) const { return omega_matter / (a * a * a) + omega_k() / (a * a) + omega_lambda; }
  double de2_da(double a) const { return -3.0 * omega_matter / (a * a * a * a) - 2.0 * omega_k() / (a * a * a); }
};

// Every integral through the tests' one reference quadrature.
using fentra_test::qags;

// Line-of-sight comoving distance: integral_0^z dz' / E(z') up to z = 1, which keeps its
// precision for small |z|, and integral da / (a^2 E(a)) beyond.
inline double comoving(const parameters& p, double z) {
  auto in_z = [&](double x) { return 1.0 / std::sqrt(p.e2(1.0 / (1.0 + x))); };
  if (z <= 1.0) return qags(in_z, 0.0, z);
  auto in_a = [&](double a) { return 1.0 / (a * a * std::sqrt(p.e2(a))); };
  return qags(in_z, 0.0, 1.0) + qags(in_a, 1.0 / (1.0 + z), 0.5);
}

// integral_0^a da' / (a' E(a'))^3, written as (Omega_m / a + Omega_k + Omega_Lambda a^2)^-3/2.
inline double growth_integral(const parameters& p, double a) {
  auto f = [&](double b) {
    const double s = p.omega_matter / b + p.omega_k() + p.omega_lambda * b * b;
    return 1.0 / (s * std::sqrt(s));
  };
  if (a <= 1.0) return qags(f, 0.0, a);
  return qags(f, 0.0, 1.0) + qags(f, 1.0, a);
}

// D = 2.5 Omega_m E(a) integral_0^a da' / (a' E)^3 (D -> a early on).
inline double growth(const parameters& p, double z) {
  const double a = 1.0 / (1.0 + z);
  return 2.5 * p.omega_matter * std::sqrt(p.e2(a)) * growth_integral(p, a);
}

// f = d ln D / d ln a = a (E^2)' / (2 E^2) + a / ((a E)^3 I), from the definition of D.
inline double growth_rate(const parameters& p, double z) {
  const double a = 1.0 / (1.0 + z);
  const double e = std::sqrt(p.e2(a));
  const double ae = a * e;
  return a * p.de2_da(a) / (2.0 * p.e2(a)) + a / (ae * ae * ae * growth_integral(p, a));
}

// 2F1(a, b; c; x) for x <= 0: GSL's series inside |x| < 1/2, Pfaff's transformation
// (1 - x)^-a 2F1(a, c - b; c; x / (x - 1)) beyond, where the series would converge slowly
// or not at all.
inline double hypergeometric(double a, double b, double c, double x) {
  gsl_set_error_handler_off();
  gsl_sf_result r;
  if (x > -0.5) {
    if (gsl_sf_hyperg_2F1_e(a, b, c, x, &r) != GSL_SUCCESS) return std::numeric_limits<double>::quiet_NaN();
    return r.val;
  }
  if (gsl_sf_hyperg_2F1_e(a, c - b, c, x / (x - 1.0), &r) != GSL_SUCCESS)
    return std::numeric_limits<double>::quiet_NaN();
  return std::pow(1.0 - x, -a) * r.val;
}

// Flat models: D = a 2F1(1/3, 1; 11/6; -Omega_Lambda a^3 / Omega_m), and its logarithmic
// derivative f = 1 + 3x F'(x) / F(x) with F' = (2/11) 2F1(4/3, 2; 17/6; x).
inline double flat_growth(const parameters& p, double z) {
  const double a = 1.0 / (1.0 + z);
  return a * hypergeometric(1.0 / 3.0, 1.0, 11.0 / 6.0, -p.omega_lambda * a * a * a / p.omega_matter);
}
inline double flat_growth_rate(const parameters& p, double z) {
  const double a = 1.0 / (1.0 + z);
  const double x = -p.omega_lambda * a * a * a / p.omega_matter;
  return 1.0 + 3.0 * x * (2.0 / 11.0) * hypergeometric(4.0 / 3.0, 2.0, 17.0 / 6.0, x) /
                   hypergeometric(1.0 / 3.0, 1.0, 11.0 / 6.0, x);
}

}  // namespace cosmology_reference

#endif
