#include "cosmology/model/flat_constant_distance.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "cosmology/model/constants.h"
#include "cosmology/numerics/chebyshev_monomials.h"
#include "cosmology/numerics/power_series.h"
#include "cosmology/numerics/quadrature.h"

namespace fentra {
namespace {

// g and h are analytic but for a branch point at y = -1, so their Chebyshev series on
// [0, 1] fall by 3 + sqrt(8) = 5.8 a term: 20 terms leave a tail below 1e-17 of their
// values, and their coefficients in powers of xi = 2 y - 1 fall as well (by about 3.5 a
// term), so that Horner's rule rounds to about one unit in the last place.
constexpr int fit_terms = 20;
// Their integrands are analytic within 0.5 of [0, 1]: 20 points on panels of 1/8 are
// exact to rounding.
constexpr int integral_panels = 8;
// Below m = 1 - sqrt(a) of small_gap the difference of the two K would lose more than the
// horizon over chi(small_gap) (at most about 900, at Omega_m = 1e-3) of their rounding, a
// few 1e-13 of chi; there chi is the Taylor series of its integrand about today,
// integrated: the integrand's nearest singularity (u^6 = -Omega_m / Omega_Lambda) lies at
// least 0.5 from u = 1, 32 times small_gap, and 11 terms leave less than 32^-11 of chi.
constexpr double small_gap = 1.0 / 64.0;
static_assert(flat_constant_distance::near_terms == 11, "the truncation argued above");
// Omega_m + Omega_Lambda (1 - t)^6 in powers of t: Omega_Lambda times these binomials
// (with their signs), and Omega_m added to the first.
constexpr int integrand_terms = 7;
constexpr double sixth_power[integrand_terms] = {1.0, -6.0, 15.0, -20.0, 15.0, -6.0, 1.0};

const gauss_legendre& integral_rule() {
  static const gauss_legendre r(20);
  return r;
}

template <class F>
double unit_integral(F f) {
  double sum = 0.0;
  for (int k = 0; k < integral_panels; ++k)
    sum += integral_rule().integrate(f, double(k) / integral_panels, double(k + 1) / integral_panels);
  return sum;
}

// g(y) = integral_0^1 (1 + y v^6)^(-1/2) dv: G(x) = 2 sqrt(x) g(x^3) (t = x v^2).
double g_integral(double y) {
  return unit_integral([y](double v) {
    const double v3 = v * v * v;
    return 1.0 / std::sqrt(1.0 + y * v3 * v3);
  });
}

// h(y) = 2 integral_0^1 r (1 + y r^6)^(-1/2) dr: G(inf) - G(x) = h(x^-3) / x
// (t = x r^-2, smooth where the form in w = r^3 had w^(-1/3)).
double h_integral(double y) {
  return unit_integral([y](double r) {
    const double r3 = r * r * r;
    return 2.0 * r / std::sqrt(1.0 + y * r3 * r3);
  });
}

// g and h on [0, 1], each one polynomial in xi = 2 y - 1.
struct universal_fits {
  std::array<double, fit_terms> g, h;
};

std::array<double, fit_terms> fit_of(double (*f)(double)) {
  const std::vector<double> c = chebyshev_monomials(f, 0.0, 1.0, fit_terms);
  std::array<double, fit_terms> out{};
  std::copy(c.begin(), c.end(), out.begin());
  return out;
}

const universal_fits& fits() {
  static const universal_fits f{fit_of(g_integral), fit_of(h_integral)};
  return f;
}

// G(inf) = B(1/6, 1/3) / 3 (t^3 = tau turns G into a beta integral).
const double g_at_infinity = std::tgamma(1.0 / 6.0) * std::tgamma(1.0 / 3.0) / (3.0 * std::sqrt(pi));

// The fit of g (below, x <= 1) or of h at y in [0, 1], each coefficient selected on its
// own: in an element loop, a selection per power rather than a lookup.
__attribute__((always_inline)) inline double g_or_h(bool below, const double* g, const double* h,
                                                    double y) {
  return even_odd_horner<fit_terms>([=](int k) { return below ? g[k] : h[k]; }, 2.0 * y - 1.0);
}

// chi at count values of m = 1 - u, in the form the element loop takes (terms):
//   x = a s <= 1:  chi = K(s) / sqrt(Omega_m) - u (2 / sqrt(Omega_m)) g(x^3),
//   x > 1:         chi = (h(x^-3) / x - h(s^-3) / s) / sqrt(s Omega_m)
// (for x > 1 the sqrt(a) of K's 1 / sqrt(x) cancels, and so does G(inf)), each a constant
// of the model less a factor times the fit; and near today the series, chi = m sum_k c_k m^k.
// Every value takes both and keeps its own: without branches or lookups, so that the
// clones vectorise, and with one rounding per operation (no contraction; quotients rounded
// alike in every lane and clone), so that a value's bits do not depend on where in the
// array it stands. The loop is bound by its multiplications, so it has as few as the
// forms allow.
__attribute__((target_clones("avx512f", "avx2", "default")))
void distance_block(const flat_constant_distance::terms& c, const double* m, double* chi, int count) {
  constexpr int near_terms = flat_constant_distance::near_terms;
  const universal_fits& f = fits();
  double g[fit_terms], h[fit_terms], near[near_terms];  // loop invariants, out of memory
  std::copy(f.g.begin(), f.g.end(), g);
  std::copy(f.h.begin(), f.h.end(), h);
  std::copy(c.near.begin(), c.near.end(), near);
  for (int i = 0; i < count; ++i) {
    const double gap = m[i];
    const double u = 1.0 - gap;
    const double x = u * u * c.s;
    const bool below = x <= 1.0;
    const double inverse_x = 1.0 / (below ? 1.0 : x);
    const double t = below ? x : inverse_x;
    const double fit = g_or_h(below, g, h, t * t * t);
    const double factor = (below ? u : inverse_x) * (below ? c.below_factor : c.above_factor);
    const double far = (below ? c.below_constant : c.above_constant) - factor * fit;
    const double close = gap * monomial_value<near_terms>(near, gap);
    chi[i] = gap < small_gap ? close : far;
  }
}

}  // namespace

double flat_constant_universal(double x) {
  const universal_fits& f = fits();
  if (x <= 1.0) return 2.0 * std::sqrt(x) * g_or_h(true, f.g.data(), f.h.data(), x * x * x);
  return g_at_infinity - g_or_h(false, f.g.data(), f.h.data(), 1.0 / (x * x * x)) / x;
}

double flat_constant_universal_integral(double x) {
  if (x <= 1.0) return 2.0 * std::sqrt(x) * g_integral(x * x * x);
  return g_at_infinity - h_integral(1.0 / (x * x * x)) / x;
}

flat_constant_distance::flat_constant_distance(double omega_m, double omega_lambda) {
  const universal_fits& f = fits();
  const double s = std::cbrt(omega_lambda / omega_m);
  const double inverse_root_m = 1.0 / std::sqrt(omega_m);
  const double inverse_root_s = s > 0.0 ? 1.0 / std::sqrt(s) : 0.0;
  const double inverse_root_sm = inverse_root_s * inverse_root_m;
  terms_.s = s;
  terms_.below_factor = 2.0 * inverse_root_m;
  terms_.above_factor = -inverse_root_sm;
  if (s <= 1.0) {  // then every x = a s <= 1
    terms_.below_constant = 2.0 * g_or_h(true, f.g.data(), f.h.data(), s * s * s) * inverse_root_m;
    terms_.above_constant = 0.0;
  } else {  // K(s) = (G(inf) - h(s^-3) / s) / sqrt(s); G(inf) cancels from the x > 1 form
    const double h_over_s = g_or_h(false, f.g.data(), f.h.data(), 1.0 / (s * s * s)) / s;
    terms_.below_constant = (g_at_infinity - h_over_s) * inverse_root_sm;
    terms_.above_constant = -h_over_s * inverse_root_sm;
  }
  // chi = integral_0^m 2 P(t)^(-1/2) dt, P(t) = Omega_m + Omega_Lambda (1 - t)^6, termwise.
  double p[integrand_terms];
  for (int j = 0; j < integrand_terms; ++j) p[j] = omega_lambda * sixth_power[j];
  p[0] += omega_m;
  power_series(p, integrand_terms, -0.5, terms_.near.data(), near_terms);
  for (int n = 0; n < near_terms; ++n) terms_.near[n] *= 2.0 / (n + 1);
}

void flat_constant_distance::distance_each(const double* m, double* chi, int n) const {
  distance_block(terms_, m, chi, n);
}

}  // namespace fentra
