#ifndef FENTRA_COSMOLOGY_MODEL_FLAT_CONSTANT_DISTANCE_H
#define FENTRA_COSMOLOGY_MODEL_FLAT_CONSTANT_DISTANCE_H

// The line-of-sight distance of a flat model of matter and a cosmological constant alone,
// P(a) = Omega_m + Omega_Lambda a^3 with Omega_Lambda >= 0, from one function of one
// variable shared by the whole class. With t = s a, s = (Omega_Lambda / Omega_m)^(1/3),
//   chi(a) = integral_a^1 da' / sqrt(a' P(a')) = (K(s) - sqrt(a) K(a s)) / sqrt(Omega_m),
//   K(x) = G(x) / sqrt(x),  G(x) = integral_0^x t^(-1/2) (1 + t^3)^(-1/2) dt,
// in Hubble lengths c/H0. K is smooth in two variables of its own:
//   x <= 1: K(x) = 2 g(x^3),  g(y) = integral_0^1 (1 + y v^6)^(-1/2) dv,
//   x >= 1: K(x) = (G(inf) - h(x^-3) / x) / sqrt(x),  h(y) = 2 integral_0^1 r (1 + y r^6)^(-1/2) dr,
// G(inf) = Gamma(1/6) Gamma(1/3) / (3 sqrt(pi)); g and h, on [0, 1], are fitted once per
// process. Near today the difference of the two K loses the digits it shares, so there
// chi is the integral itself, one Gauss-Legendre rule over [sqrt(a), 1] in u = sqrt(a).
// A new model of the class then needs no series and no fit for its distances. Safe to
// call from several threads at once.
namespace fentra {

class flat_constant_distance {
 public:
  flat_constant_distance() = default;
  // Omega_m > 0 and Omega_Lambda >= 0, both finite.
  flat_constant_distance(double omega_m, double omega_lambda);

  // chi at n values of m = 1 - sqrt(a), 0 <= m <= 1 (m = 0 gives 0 exactly, small m chi to
  // its own relative precision); each value's bits depend on that value alone.
  void distance_each(const double* m, double* chi, int n) const;
  // chi at a = 0.
  double horizon() const { return k_of_s_ * inverse_root_m_; }

 private:
  double omega_m_ = 1.0, omega_lambda_ = 0.0;
  double s_ = 0.0, inverse_root_s_ = 0.0, k_of_s_ = 2.0, inverse_root_m_ = 1.0;
};

// G(x) for x >= 0, from the process's fits; and by quadrature (slow; for tests).
double flat_constant_universal(double x);
double flat_constant_universal_integral(double x);

}  // namespace fentra

#endif
