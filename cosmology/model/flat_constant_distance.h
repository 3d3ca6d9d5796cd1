#ifndef FENTRA_COSMOLOGY_MODEL_FLAT_CONSTANT_DISTANCE_H
#define FENTRA_COSMOLOGY_MODEL_FLAT_CONSTANT_DISTANCE_H

#include <array>

// The line-of-sight distance of a flat model of matter and a cosmological constant alone,
// P(a) = Omega_m + Omega_Lambda a^3 with Omega_Lambda >= 0, from one function of one
// variable shared by the whole class. With t = s a, s = (Omega_Lambda / Omega_m)^(1/3),
//   chi(a) = integral_a^1 da' / sqrt(a' P(a')) = (K(s) - sqrt(a) K(a s)) / sqrt(Omega_m),
//   K(x) = G(x) / sqrt(x),  G(x) = integral_0^x t^(-1/2) (1 + t^3)^(-1/2) dt,
// in Hubble lengths c/H0. K is smooth in two variables of its own:
//   x <= 1: K(x) = 2 g(x^3),  g(y) = integral_0^1 (1 + y v^6)^(-1/2) dv,
//   x >= 1: K(x) = (G(inf) - h(x^-3) / x) / sqrt(x),  h(y) = 2 integral_0^1 r (1 + y r^6)^(-1/2) dr,
// G(inf) = Gamma(1/6) Gamma(1/3) / (3 sqrt(pi)); g and h, on [0, 1], are each one
// polynomial, fitted once per process. Near today the difference of the two K loses the
// digits it shares, so there chi is the Taylor series in m = 1 - sqrt(a) of its integrand
// 2 (Omega_m + Omega_Lambda (1 - m)^6)^(-1/2), integrated term by term; its coefficients
// are the model's own, a few operations each. A new model of the class then needs no
// series over redshift and no fit for its distances, and each value costs two polynomials
// and one quotient. Safe to call from several threads at once.
namespace fentra {

class flat_constant_distance {
 public:
  static constexpr int near_terms = 11;  // of the series near today

  flat_constant_distance() = default;
  // Omega_m > 0 and Omega_Lambda >= 0, both finite.
  flat_constant_distance(double omega_m, double omega_lambda);

  // chi at n values of m = 1 - sqrt(a), 0 <= m <= 1 (m = 0 gives 0 exactly, small m chi to
  // its own relative precision); each value's bits depend on that value alone.
  void distance_each(const double* m, double* chi, int n) const;
  // chi at a = 0: K(s) / sqrt(Omega_m).
  double horizon() const { return terms_.below_constant; }

  // The model's constants of its distances' element loop (flat_constant_distance.cpp).
  struct terms {
    double s = 0.0;  // (Omega_Lambda / Omega_m)^(1/3)
    // chi = constant - factor * fit, the factor a multiple of u (x = a s <= 1) or of 1 / x.
    double below_constant = 2.0, below_factor = 2.0, above_constant = 0.0, above_factor = 0.0;
    // chi / m in powers of m near today.
    std::array<double, near_terms> near{{2.0}};
  };

 private:
  terms terms_;  // Einstein-de Sitter's by default
};

// G(x) for x >= 0, from the process's fits; and by quadrature (slow; for tests).
double flat_constant_universal(double x);
double flat_constant_universal_integral(double x);

}  // namespace fentra

#endif
