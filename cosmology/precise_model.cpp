#include "cosmology/precise_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "cosmology/precise_quadrature.h"

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// Fits hold to 1e-12 relative, three orders below the accuracy the forms promise; models
// near a bounce or a recollapse may need the largest grid and still miss it there.
constexpr double fit_tolerance = 1e-12;
constexpr int max_fit_cells = 1024;

// The integrals behind the fits: panels of a fixed width, each by one 20-point rule.
constexpr int quadrature_panels = 256;
constexpr int panel_points = 20;
// Beyond today, per element: panels of at most 0.25 in ln a, 16 points each.
constexpr double blueshift_panel = 0.25;
constexpr int blueshift_points = 16;
constexpr int bisection_steps = 200;
// The inverse's root has converged when a step or its bracket is below this fraction of
// it: a tenth of a double's relative spacing, so the root no longer moves at all.
constexpr double root_resolution = 1e-17;

const gauss_legendre& panel_rule() {
  static const gauss_legendre rule(panel_points);
  return rule;
}

const gauss_legendre& blueshift_rule() {
  static const gauss_legendre rule(blueshift_points);
  return rule;
}

// A root of a continuous function between a point where it is positive and one where it
// is not; returns the end that stays on the positive side.
template <class F>
double positive_side_of_root(F f, double positive, double non_positive) {
  for (int i = 0; i < bisection_steps; ++i) {
    const double middle = 0.5 * (positive + non_positive);
    if (middle == positive || middle == non_positive) break;
    (f(middle) > 0.0 ? positive : non_positive) = middle;
  }
  return positive;
}

// Running integrals of f over equal panels of [lower, upper]: sums[k] is the integral
// from lower to the start of panel k (sums[panels] the whole).
struct panel_sums {
  double lower;
  double width;
  std::vector<double> sums;

  template <class F>
  panel_sums(F f, double lower_end, double upper_end)
      : lower(lower_end), width((upper_end - lower_end) / quadrature_panels),
        sums(quadrature_panels + 1, 0.0) {
    for (int k = 0; k < quadrature_panels; ++k)
      sums[k + 1] = sums[k] + panel_rule().integrate(f, start(k), start(k + 1));
  }
  double start(int k) const { return lower + k * width; }
  int panel_of(double x) const {
    const int k = static_cast<int>((x - lower) / width);
    return k < 0 ? 0 : (k >= quadrature_panels ? quadrature_panels - 1 : k);
  }
  // integral_lower^x
  template <class F>
  double up_to(F f, double x) const {
    const int k = panel_of(x);
    return sums[k] + panel_rule().integrate(f, start(k), x);
  }
  // integral_x^upper
  template <class F>
  double from(F f, double x) const {
    const int k = panel_of(x);
    return (sums[quadrature_panels] - sums[k + 1]) + panel_rule().integrate(f, x, start(k + 1));
  }
};

}  // namespace

precise_model::precise_model(double omega_matter, double omega_lambda)
    : omega_matter_(omega_matter), omega_lambda_(omega_lambda),
      omega_k_((1.0 - omega_matter) - omega_lambda),
      supported_(std::isfinite(omega_matter) && std::isfinite(omega_lambda) && omega_matter > 0.0) {
  if (!supported_) return;
  find_limits();
  const double lowest_u = std::sqrt(earliest_);
  auto integrand = [this](double u) { return 2.0 / std::sqrt(cubic(u * u)); };
  const panel_sums chi(integrand, lowest_u, 1.0);
  horizon_ = chi.sums[quadrature_panels];
  distance_mean_ = piecewise_polynomial::fit(
      [&](double u) { return chi.from(integrand, u) / (1.0 - u); }, lowest_u, 1.0,
      fit_tolerance, max_fit_cells);
}

// P(0) = Omega_m > 0 and P(1) = 1. P' = Omega_k + 3 Omega_Lambda a^2 vanishes at most at
// one positive scale factor, so P is monotonic on each side of it.
void precise_model::find_limits() {
  auto p = [this](double a) { return cubic(a); };
  const double ratio = omega_lambda_ != 0.0 ? -omega_k_ / (3.0 * omega_lambda_) : -1.0;
  const double turning = ratio > 0.0 ? std::sqrt(ratio) : -1.0;

  earliest_ = 0.0;
  if (turning > 0.0 && turning < 1.0 && p(turning) <= 0.0)
    earliest_ = positive_side_of_root(p, 1.0, turning);

  latest_ = infinity;
  double from = 1.0;
  if (turning > 1.0) {
    if (p(turning) <= 0.0) {
      latest_ = positive_side_of_root(p, 1.0, turning);
      return;
    }
    from = turning;
  }
  // Beyond the turning point P is monotonic; it falls to zero only if it ends negative.
  const double far_sign = omega_lambda_ != 0.0 ? omega_lambda_ : omega_k_;
  if (far_sign >= 0.0) return;
  double to = 2.0 * from;
  while (p(to) > 0.0) to *= 2.0;
  latest_ = positive_side_of_root(p, from, to);
}

const piecewise_polynomial& precise_model::growth_over_a() const {
  if (growth_) return *growth_;
  auto integrand = [this](double u) {
    const double u2 = u * u;
    const double p = cubic(u2);
    return 2.0 * u2 * u2 / (p * std::sqrt(p));
  };
  const panel_sums integral(integrand, 0.0, 1.0);
  auto g = [&](double u) {
    const double u2 = u * u;
    return 2.5 * omega_matter_ * std::sqrt(cubic(u2)) * integral.up_to(integrand, u) / (u2 * u2 * u);
  };
  growth_.reset(new piecewise_polynomial(
      piecewise_polynomial::fit(g, 0.0, 1.0, fit_tolerance, max_fit_cells)));
  return *growth_;
}

const piecewise_polynomial& precise_model::inverse() const {
  if (inverse_) return *inverse_;
  const double widest = 1.0 - std::sqrt(earliest_);  // 1 - u at the horizon
  // m = 1 - u at a distance chi: the root of m q(1 - m) = chi, increasing in m; Newton's
  // method with the exact slope 2 / sqrt(P), kept inside its bracket by bisection.
  auto m_at = [&](double chi) {
    double lo = 0.0, hi = widest, m = std::min(0.5 * chi, 0.5 * widest);
    for (int i = 0; i < bisection_steps; ++i) {
      const double u = 1.0 - m;
      const double excess = m * distance_mean_(u) - chi;
      (excess > 0.0 ? hi : lo) = m;
      double next = m - excess * std::sqrt(cubic(u * u)) / 2.0;
      if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
      if (std::fabs(next - m) <= root_resolution * m || hi - lo <= root_resolution * hi) {
        m = next;
        break;
      }
      m = next;
    }
    return m;
  };
  inverse_.reset(new piecewise_polynomial(piecewise_polynomial::fit(
      [&](double chi) { return m_at(chi) / chi; }, 0.0, horizon_, fit_tolerance, max_fit_cells)));
  return *inverse_;
}

double precise_model::distance_beyond_today(double z) const {
  const double span = -std::log1p(z);
  const int panels = std::max(1, static_cast<int>(std::ceil(span / blueshift_panel)));
  auto integrand = [this](double s) {
    const double b = std::exp(s);
    return std::sqrt(b / cubic(b));
  };
  double sum = 0.0;
  for (int k = 0; k < panels; ++k)
    sum += blueshift_rule().integrate(integrand, span * k / panels, span * (k + 1) / panels);
  return -sum;
}

double precise_model::growth_over_a_beyond_today(double z) const {
  const double span = -std::log1p(z);
  const double a = 1.0 / (1.0 + z);
  const int panels = std::max(1, static_cast<int>(std::ceil(span / blueshift_panel)));
  auto integrand = [this](double s) {
    const double b = std::exp(s);
    const double p = cubic(b);
    return b * b * std::sqrt(b) / (p * std::sqrt(p));
  };
  double sum = 0.0;
  for (int k = 0; k < panels; ++k)
    sum += blueshift_rule().integrate(integrand, span * k / panels, span * (k + 1) / panels);
  const double e = std::sqrt(cubic(a) / (a * a * a));
  return e / a * (growth_over_a_today() + 2.5 * omega_matter_ * sum);
}

std::shared_ptr<const precise_model> precise_model::of(double omega_matter, double omega_lambda) {
  // One model is kept: catalogues are converted with one parameter set at a time.
  static std::shared_ptr<const precise_model> last;
  const double key[2] = {omega_matter, omega_lambda};
  if (last) {
    const double held[2] = {last->omega_matter_, last->omega_lambda_};
    if (std::memcmp(key, held, sizeof key) == 0) return last;
  }
  last = std::make_shared<const precise_model>(omega_matter, omega_lambda);
  return last;
}
