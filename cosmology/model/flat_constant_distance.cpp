#include "cosmology/model/flat_constant_distance.h"

#include <algorithm>
#include <cmath>

#include "cosmology/model/constants.h"
#include "cosmology/numerics/piecewise_polynomial.h"
#include "cosmology/numerics/quadrature.h"

namespace fentra {
namespace {

// g and h hold to this between the nodes (degree 9 reaches it on 16 cells: both are
// analytic on a disc of radius 1 about y = 0 and smooth to y = 1; a tighter tolerance
// would chase the quadrature's rounding).
constexpr double fit_tolerance = 1e-14;
constexpr int max_fit_cells = 1024;
// Their integrands are analytic within 0.5 of [0, 1]: 20 points on panels of 1/8 are
// exact to rounding.
constexpr int integral_panels = 8;
// Below m = 1 - sqrt(a) of small_gap the difference of the two K would lose more than the
// horizon over chi(small_gap) (at most about 500, at Omega_m = 1e-3) of their rounding;
// there the rule of near_points over [u, 1] takes over: the integrand's nearest
// singularity lies 0.5 from u = 1 (u^6 = -Omega_m / Omega_Lambda), 32 half-widths away,
// and the rule errs by about 64^-12 relative.
constexpr double small_gap = 1.0 / 32.0;
constexpr int near_points = 6;
// Values per pass: long enough that the two fits' calls and the gather cost little per value.
constexpr int block = 128;

const gauss_legendre& integral_rule() {
  static const gauss_legendre r(20);
  return r;
}

const gauss_legendre& near_rule() {
  static const gauss_legendre r(near_points);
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

const piecewise_polynomial& g_fit() {
  static const piecewise_polynomial fit =
      piecewise_polynomial::fit(g_integral, 0.0, 1.0, fit_tolerance, max_fit_cells);
  return fit;
}

const piecewise_polynomial& h_fit() {
  static const piecewise_polynomial fit =
      piecewise_polynomial::fit(h_integral, 0.0, 1.0, fit_tolerance, max_fit_cells);
  return fit;
}

// G(inf) = B(1/6, 1/3) / 3 (t^3 = tau turns G into a beta integral).
const double g_at_infinity = std::tgamma(1.0 / 6.0) * std::tgamma(1.0 / 3.0) / (3.0 * std::sqrt(pi));

double k_of(double x) {
  if (x <= 1.0) return 2.0 * g_fit()(x * x * x);
  return (g_at_infinity - h_fit()(1.0 / (x * x * x)) / x) / std::sqrt(x);
}

// What distance_block needs of one model.
struct terms {
  double omega_m, omega_lambda, s, inverse_root_s, k_of_s, inverse_root_m;
};

// The near values' integrals over [u, 1], gathered: integral_u^1 2 du' / sqrt(P(u'^2)) =
// m sum_k w_k / sqrt(P(u_k^2)), u_k = 1 - m (1 - node_k) / 2.
__attribute__((target_clones("avx512f", "avx2", "default")))
void near_integrals(const terms& c, const double* m, double* chi, int count) {
  const gauss_legendre& rule = near_rule();
  int index[block];
  double gap[block], sum[block] = {};
  int gathered = 0;
  for (int i = 0; i < count; ++i)
    if (m[i] < small_gap) index[gathered] = i, gap[gathered++] = m[i];
  for (int k = 0; k < rule.points(); ++k) {
    const double along = 0.5 * (1.0 - rule.node(k));
    const double w = rule.weight(k);
    for (int j = 0; j < gathered; ++j) {
      const double uk = 1.0 - gap[j] * along;
      const double a = uk * uk;
      sum[j] += w / std::sqrt(c.omega_m + c.omega_lambda * (a * a * a));
    }
  }
  for (int j = 0; j < gathered; ++j) chi[index[j]] = gap[j] * sum[j];
}

// chi at count <= block values of m. Both fits are evaluated at every value (g at
// min(x, 1)^3, h at x^-3 or 0, x = a s) and each value takes its own: cheaper than
// gathering each fit's values. Without branches in its loops, so that its clones
// vectorise (square roots and quotients are rounded alike in every lane and clone).
__attribute__((target_clones("avx512f", "avx2", "default")))
void distance_block(const terms& c, const double* m, double* chi, int count) {
  const piecewise_polynomial& g = g_fit();
  const piecewise_polynomial& h = h_fit();
  int g_cell[block], h_cell[block];
  double g_t[block], h_t[block], g_value[block], h_value[block], inverse_x[block], x[block];
  int near = 0;
  for (int i = 0; i < count; ++i) {
    const double u = 1.0 - m[i];
    x[i] = u * u * c.s;
    const bool small = x[i] <= 1.0;
    const double x3 = x[i] * x[i] * x[i];
    inverse_x[i] = 1.0 / (small ? 1.0 : x[i]);
    const double inverse_x3 = inverse_x[i] * inverse_x[i] * inverse_x[i];
    g.place(small ? x3 : 1.0, g_cell[i], g_t[i]);
    h.place(small ? 0.0 : inverse_x3, h_cell[i], h_t[i]);
    near += m[i] < small_gap;
  }
  g.at_each(g_cell, g_t, g_value, count);
  h.at_each(h_cell, h_t, h_value, count);
  for (int i = 0; i < count; ++i) {
    const double u = 1.0 - m[i];
    // sqrt(a) K(a s): for a s > 1 the sqrt(a) of K's 1 / sqrt(a s) cancels.
    const double scaled_k = x[i] <= 1.0
                                ? u * (2.0 * g_value[i])
                                : (g_at_infinity - h_value[i] * inverse_x[i]) * c.inverse_root_s;
    chi[i] = (c.k_of_s - scaled_k) * c.inverse_root_m;
  }
  if (near > 0) near_integrals(c, m, chi, count);
}

}  // namespace

double flat_constant_universal(double x) {
  if (x <= 1.0) return 2.0 * std::sqrt(x) * g_fit()(x * x * x);
  return g_at_infinity - h_fit()(1.0 / (x * x * x)) / x;
}

double flat_constant_universal_integral(double x) {
  if (x <= 1.0) return 2.0 * std::sqrt(x) * g_integral(x * x * x);
  return g_at_infinity - h_integral(1.0 / (x * x * x)) / x;
}

flat_constant_distance::flat_constant_distance(double omega_m, double omega_lambda)
    : omega_m_(omega_m), omega_lambda_(omega_lambda) {
  s_ = std::cbrt(omega_lambda / omega_m);
  inverse_root_s_ = s_ > 0.0 ? 1.0 / std::sqrt(s_) : 0.0;
  k_of_s_ = k_of(s_);
  inverse_root_m_ = 1.0 / std::sqrt(omega_m);
}

void flat_constant_distance::distance_each(const double* m, double* chi, int n) const {
  const terms t{omega_m_, omega_lambda_, s_, inverse_root_s_, k_of_s_, inverse_root_m_};
  for (int first = 0; first < n; first += block)
    distance_block(t, m + first, chi + first, std::min(block, n - first));
}

}  // namespace fentra
