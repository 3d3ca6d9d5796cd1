#ifndef FENTRA_COSMOLOGY_NUMERICS_CHEBYSHEV_MONOMIALS_H
#define FENTRA_COSMOLOGY_NUMERICS_CHEBYSHEV_MONOMIALS_H

#include <functional>
#include <vector>

namespace fentra {

// The polynomial through f at the `terms` Chebyshev nodes of [lower, upper], as the
// coefficients of the powers of xi = 2 (x - lower) / (upper - lower) - 1, lowest first.
// For a function analytic on a wide ellipse about the interval both its Chebyshev and its
// monomial coefficients decay, and a sum of powers of xi (even_odd_horner) then rounds as
// little as a Chebyshev sum at half the cost, in a loop without lookups. The transform
// and the change of basis run in long double, so that they add nothing to the samples'
// own rounding.
std::vector<double> chebyshev_monomials(const std::function<double(double)>& f, double lower,
                                        double upper, int terms);

// sum_k c(k) x^k for k < Terms as E(x^2) + x O(x^2), the even and the odd powers each by
// Horner's rule: two independent chains of Terms / 2 steps, so that an element loop is
// not held up by the latency of one chain of Terms, for one multiplication more than
// Horner's rule (and fewer than Estrin's scheme, whose powers cost their own). Rounds as
// Horner's rule does for coefficients that decay. c(k) may select each coefficient (an
// element loop's choice between two polynomials). Inlined into element loops, where it
// vectorises; every caller gets the same operations in the same order, so the same bits.
template <int Terms, class Coefficient>
__attribute__((always_inline)) inline double even_odd_horner(const Coefficient& c, double x) {
  static_assert(Terms >= 2, "a polynomial of degree 1 at least");
  constexpr int last_even = (Terms - 1) / 2 * 2, last_odd = (Terms - 2) / 2 * 2 + 1;
  const double x2 = x * x;
  double even = c(last_even), odd = c(last_odd);
#pragma GCC unroll 32
  for (int k = last_even - 2; k >= 0; k -= 2) even = even * x2 + c(k);
#pragma GCC unroll 32
  for (int k = last_odd - 2; k >= 1; k -= 2) odd = odd * x2 + c(k);
  return even + x * odd;
}

// sum_k c[k] x^k for k < Terms (even_odd_horner).
template <int Terms>
__attribute__((always_inline)) inline double monomial_value(const double* c, double x) {
  return even_odd_horner<Terms>([c](int k) { return c[k]; }, x);
}

}  // namespace fentra

#endif
