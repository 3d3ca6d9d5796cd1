#include "cosmology/model/background.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <list>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "cosmology/model/constants.h"
#include "cosmology/model/growth_collocation.h"
#include "cosmology/model/growth_equation.h"
#include "cosmology/model/neutrino_density.h"
#include "cosmology/numerics/chebyshev_panels.h"
#include "cosmology/numerics/fit_policy.h"
#include "cosmology/numerics/quadrature.h"
#include "framework/report.h"

namespace fentra {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// Beyond today, per element: panels of at most 0.25 in ln a, 16 points each.
constexpr double blueshift_panel = 0.25;
constexpr int blueshift_points = 16;
constexpr int bisection_steps = 200;
// Where the numerical search for a bounce or a recollapse looks for a change of sign.
constexpr int limit_search_points = 4096;
constexpr double farthest_future_scale_factor = 1e6;
// Backgrounds kept by of() beyond those callers hold.
constexpr std::size_t kept_backgrounds = 4;
// The age's fit is checked at age_checks_per_decade points per decade of u down to
// u = 1e-8, each age integrated over age_check_span units of ln u (e^-3s: far below
// rounding beyond).
constexpr int age_checks_per_decade = 8;
constexpr int age_check_points = 8 * age_checks_per_decade;
constexpr int age_check_span = 40;
constexpr int age_uniform_checks = 1024;
// The integrated method's growth beyond today: the pair's tolerance and longest step.
constexpr double blueshift_growth_tolerance = 1e-12;
constexpr double blueshift_growth_step = 0.5;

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

// Near a loitering or a turning point the integrands peak sharply and the usual grids miss
// the claims. The running integrals are therefore taken on panels fine enough for their
// series to decay to a hundredth of fit_tolerance (up to max_series_panels), and the fit of
// them refined, finer cells at each level, until it holds to fit_tolerance; a fit or a
// series that still misses promised_accuracy at the finest level is reported in one line.
// Models away from such points take the first level, as always.
constexpr int refinement_levels = 4;
constexpr int refinement_factor = 4;
constexpr double promised_accuracy = 1e-10;
constexpr double series_tolerance = 1e-2 * fit_tolerance;
constexpr int max_series_panels = 4096;

using running_integral = chebyshev_panels;

struct refined_fit {
  piecewise_polynomial fit;
  double total = 0.0;  // the integral over the whole range
  double error = 0.0;  // the larger of the fit's and the series'
};

void report_inaccurate(const std::string& what, double error) {
  std::ostringstream line;
  line.precision(3);
  line << "WARNING in fentracosmology: " << what << " holds to " << error
       << " relative only (the model is close to loitering or a turning point)";
  fentra_report(line.str());
}

// Which running integral a fit takes: from the lower end to x, or from x to the upper.
enum class running { up_to, from };

// value(x, integral): the fitted function from the running integral of integrand at x,
// whose series are `integral`. what names the fit for the report; empty: the caller
// reports.
template <class Integrand, class Value>
refined_fit fit_running_integral(Integrand integrand, const running_integral& integral,
                                 double lower, double upper, running direction, Value value,
                                 const std::string& what) {
  auto values = [&](const double* x, double* out, int n) {
    if (direction == running::up_to)
      integral.up_to_each(integrand, x, out, n);
    else
      integral.from_each(integrand, x, out, n);
    for (int i = 0; i < n; ++i) out[i] = value(x[i], out[i]);
  };
  int cells = max_fit_cells;
  refined_fit result;
  result.total = integral.total();
  for (int level = 0; level < refinement_levels; ++level, cells *= refinement_factor) {
    // A fit of degree 9 needs cells at least as fine as the panels its integral's series
    // of degree 23 needs.
    result.fit = piecewise_polynomial::fit_each(values, lower, upper, fit_tolerance, cells,
                                                std::min(integral.finest_panels(), cells));
    result.error = std::max(result.fit.worst_relative_error(), integral.error());
    if (!(result.fit.worst_relative_error() > fit_tolerance)) break;
  }
  if (!what.empty() && !(result.error <= promised_accuracy)) report_inaccurate(what, result.error);
  return result;
}

// integral over [lower, upper] of f, in panels of at most panel_width.
template <class F>
double panel_integral(F f, double lower, double upper, double panel_width) {
  const double span = upper - lower;
  const int panels = std::max(1, static_cast<int>(std::ceil(span / panel_width)));
  double sum = 0.0;
  for (int k = 0; k < panels; ++k)
    sum += blueshift_rule().integrate(f, lower + span * k / panels,
                                      lower + span * (k + 1) / panels);
  return sum;
}

// Agreement of a blueshift integral with the same on panels of half the width.
constexpr double blueshift_tolerance = 1e-13;

bool agrees(double coarse, double fine) {
  return std::fabs(coarse - fine) <= blueshift_tolerance * std::fabs(fine);
}

// integral over [0, span] of f(s), s = ln a, in panels of at most blueshift_panel. Close to
// a recollapse at latest the integrand peaks at the end; there the integral is taken over
// w = ln(latest - a), which spreads the peak evenly, and reported in one line if even that
// misses promised_accuracy (the scale factor itself then carries most of the error:
// latest - a loses digits to rounding).
template <class F, class Report>
double blueshift_integral(F f, double span, double latest, Report report) {
  const double coarse = panel_integral(f, 0.0, span, blueshift_panel);
  if (!std::isfinite(latest)) return coarse;  // no peak: checked only before a recollapse
  if (agrees(coarse, panel_integral(f, 0.0, span, 0.5 * blueshift_panel))) return coarse;
  auto in_w = [&](double w) {
    const double gap = std::exp(w);
    const double b = latest - gap;
    return f(std::log(b)) * gap / b;
  };
  const double lower = std::log(latest - std::exp(span)), upper = std::log(latest - 1.0);
  double sum = panel_integral(in_w, lower, upper, blueshift_panel);
  double width = blueshift_panel;
  for (int halving = 0; halving < 8; ++halving) {
    width *= 0.5;
    const double finer = panel_integral(in_w, lower, upper, width);
    const bool done = agrees(sum, finer);
    sum = finer;
    if (done) return sum;
  }
  report(std::exp(span));
  return sum;
}

// An integrand in both forms its series sample: one point, and a panel's points at once.
template <class One, class Many>
struct sampled_integrand {
  One one;
  Many many;
  double operator()(double u) const { return one(u); }
  void operator()(const double* u, double* out, int n) const { many(u, out, n); }
};
template <class One, class Many>
sampled_integrand<One, Many> both_forms(One one, Many many) {
  return {one, many};
}

// The series of one of the model's integrands over u in [lowest, 1], sampled through both
// of its forms (one point, or a panel's points at once: the same bits).
template <class Background>
std::unique_ptr<const chebyshev_panels> integrand_series(
    const Background* b, double (Background::*one)(double) const,
    void (Background::*many)(const double*, double*, int) const, double lowest) {
  return std::make_unique<const chebyshev_panels>(
      both_forms([b, one](double u) { return (b->*one)(u); },
                 [b, many](const double* u, double* out, int n) { (b->*many)(u, out, n); }),
      lowest, 1.0, series_tolerance, max_series_panels);
}

// The points P is taken at side by side.
constexpr int cubic_block = 32;

bool finite(const background_parameters& p) {
  bool all = std::isfinite(p.omega_m) && std::isfinite(p.omega_de) && std::isfinite(p.w0) &&
             std::isfinite(p.wa) && std::isfinite(p.omega_gamma) && std::isfinite(p.n_ur);
  for (const neutrino_term& n : p.massive)
    all = all && std::isfinite(n.y) && std::isfinite(n.weight);
  return all;
}

}  // namespace

// The growth equation's solution over ln a from early times to today (general models), by
// the pair's steps at the fits' tolerance: the states the fits of the growth sample.
class background::growth_solution {
 public:
  explicit growth_solution(const background& b) : equation_(make_equation(b)) {
    path_ = equation_.solve_to_today();
    today_ = equation_.at(path_, 0.0);
  }
  growth_state at(double x) const { return x == 0.0 ? today_ : equation_.at(path_, x); }
  growth_state beyond_today(double x) const { return equation_.advance(path_.back(), x); }

 private:
  static growth_equation make_equation(const background& b) {
    growth_equation e;
    e.omega_m = b.omega_m();
    e.cubic_and_log_slope = [&b](double a, double& p, double& slope) {
      b.general_cubic_and_log_slope(a, p, slope);
    };
    e.growth_offset = b.growth_offset_;
    return e;
  }
  growth_equation equation_;
  std::vector<growth_state> path_;
  growth_state today_;
};

background::background(const background_parameters& parameters) : parameters_(parameters) {
  const background_parameters& p = parameters_;
  supported_ = finite(p) && p.omega_m > 0.0;
  constant_dark_energy_ = p.w0 == -1.0 && p.wa == 0.0;
  simple_ = constant_dark_energy_ && p.omega_gamma == 0.0;
  double relativistic_species = p.n_ur;
  for (const neutrino_term& n : p.massive) relativistic_species += n.weight;
  radiation_early_ = p.omega_gamma * (1.0 + neutrino_per_photon * relativistic_species);
  const double radiation = radiation_today(p);
  omega_nu_today_ = p.omega_gamma * neutrino_sum(1.0);
  omega_k_ = p.flat ? 0.0 : ((1.0 - p.omega_m) - p.omega_de) - radiation;
  growth_offset_ = 2.0 / 3.0 * radiation_early_ / p.omega_m;
  if (!supported_) return;
  if (simple_) {
    find_limits();
    closed_form_distance_ = omega_k_ == 0.0 && p.omega_de >= 0.0;
    if (closed_form_distance_) flat_distance_ = flat_constant_distance(p.omega_m, p.omega_de);
  } else if (omega_k_ >= 0.0 && p.omega_de >= 0.0) {
    // Every term of P is non-negative and Omega_m > 0: no bounce, no recollapse.
    earliest_ = 0.0;
    latest_ = infinity;
  } else {
    find_limits_numerically();
  }
}

// On first use, as the other series: a new model asked for its growth alone does not
// sample the distance's integrand (with massive neutrinos, most of a new model's cost).
const chebyshev_panels& background::distance_series() const {
  std::call_once(distance_series_once_, [this] {
    distance_series_ = integrand_series(this, &background::distance_integrand,
                                        &background::distance_integrand_each,
                                        std::sqrt(earliest_));
  });
  return *distance_series_;
}

double background::horizon() const { return distance_series().total(); }

background::~background() = default;

const piecewise_polynomial& background::distance_mean() const {
  std::call_once(distance_once_, [this] {
    refined_fit chi = fit_running_integral(
        [this](double u) { return distance_integrand(u); }, distance_series(),
        std::sqrt(earliest_), 1.0, running::from,
        [](double u, double integral) { return integral / (1.0 - u); },
        "");  // reported below, once
    distance_error_ = chi.error;
    distance_mean_.reset(new piecewise_polynomial(std::move(chi.fit)));
  });
  if (!(distance_error_ <= promised_accuracy) && !warned_distance_.exchange(true))
    report_inaccurate("the comoving distance of " + description(), distance_error_);
  return *distance_mean_;
}

void background::distance_integrated(const double* m, double* chi, int n) const {
  if (closed_form_distance_) return flat_distance_.distance_each(m, chi, n);
  distance_series().from_gap_each([this](double x) { return distance_integrand(x); }, m, chi, n);
}

const chebyshev_panels& background::lookback_series() const {
  std::call_once(lookback_series_once_, [this] {
    lookback_series_ = integrand_series(this, &background::lookback_integrand,
                                        &background::lookback_integrand_each,
                                        std::sqrt(earliest_));
  });
  return *lookback_series_;
}

const chebyshev_panels& background::age_series() const {
  std::call_once(age_series_once_, [this] {
    age_series_ = integrand_series(this, &background::age_integrand,
                                   &background::age_integrand_each, 0.0);
  });
  return *age_series_;
}

void background::lookback_integrated(const double* m, double* t, int n) const {
  lookback_series().from_gap_each([this](double x) { return lookback_integrand(x); }, m, t, n);
}

void background::age_integrated(const double* u, double* t, int n) const {
  age_series().up_to_each([this](double x) { return age_integrand(x); }, u, t, n);
}

double background::distance_integrand(double u) const { return 2.0 / std::sqrt(cubic(u * u)); }

double background::lookback_integrand(double u) const {
  const double u2 = u * u;
  return 2.0 * u2 / std::sqrt(cubic(u2));
}

double background::age_integrand(double u) const {
  const double u2 = u * u;
  return u2 == 0.0 ? 0.0 : 2.0 * u2 / std::sqrt(cubic(u2));
}

// The integrands at n points, in blocks of P at once: the operations of the one-point
// forms above, in their order.
void background::distance_integrand_each(const double* u, double* out, int n) const {
  double a[cubic_block], p[cubic_block];
  for (int first = 0; first < n; first += cubic_block) {
    const int count = std::min(cubic_block, n - first);
    for (int i = 0; i < count; ++i) a[i] = u[first + i] * u[first + i];
    cubic_each(a, p, count);
    for (int i = 0; i < count; ++i) out[first + i] = 2.0 / std::sqrt(p[i]);
  }
}

void background::lookback_integrand_each(const double* u, double* out, int n) const {
  double a[cubic_block], p[cubic_block];
  for (int first = 0; first < n; first += cubic_block) {
    const int count = std::min(cubic_block, n - first);
    for (int i = 0; i < count; ++i) a[i] = u[first + i] * u[first + i];
    cubic_each(a, p, count);
    for (int i = 0; i < count; ++i) out[first + i] = 2.0 * a[i] / std::sqrt(p[i]);
  }
}

void background::age_integrand_each(const double* u, double* out, int n) const {
  double a[cubic_block], p[cubic_block];
  for (int first = 0; first < n; first += cubic_block) {
    const int count = std::min(cubic_block, n - first);
    for (int i = 0; i < count; ++i) a[i] = u[first + i] * u[first + i];
    cubic_each(a, p, count);
    for (int i = 0; i < count; ++i)
      out[first + i] = a[i] == 0.0 ? 0.0 : 2.0 * a[i] / std::sqrt(p[i]);
  }
}

std::function<void(double)> background::near_recollapse(const char* what) const {
  return [this, what](double a) {
    if (warned_near_recollapse_.exchange(true)) return;  // one line per model
    std::ostringstream line;
    line.precision(3);
    line << "WARNING in fentracosmology: " << what << " of " << description() << " at a = ";
    line.precision(12);
    line << a << ", close to the recollapse at a = " << latest_ << ", holds to about ";
    line.precision(3);
    line << std::max(1e-16 * a / (latest_ - a), promised_accuracy) << " relative only";
    fentra_report(line.str());
  };
}

std::string background::description() const {
  std::ostringstream text;
  text.precision(17);
  const background_parameters& p = parameters_;
  text << "Omega_m " << p.omega_m << ", Omega_de " << p.omega_de;
  if (!simple_)
    text << ", w0 " << p.w0 << ", wa " << p.wa << ", Omega_gamma " << p.omega_gamma;
  return text.str();
}

namespace {

// nu(a) of the parameters.
double neutrinos_at(const background_parameters& p, double a) {
  double species = p.n_ur;
  for (const neutrino_term& n : p.massive) species += n.weight * neutrino_density(n.y * a);
  return neutrino_per_photon * species;
}

}  // namespace

double background::radiation_today(const background_parameters& p) {
  if (p.omega_gamma == 0.0) return 0.0;
  return p.omega_gamma * (1.0 + neutrinos_at(p, 1.0));
}

double background::neutrino_sum(double a) const { return neutrinos_at(parameters_, a); }

double background::dark_energy(double a) const {
  if (parameters_.omega_de == 0.0 || constant_dark_energy_) return dark_energy_of_log(a, 0.0);
  return dark_energy_of_log(a, std::log(a));
}

double background::dark_energy_of_log(double a, double log_a) const {
  const background_parameters& p = parameters_;
  if (p.omega_de == 0.0) return 0.0;
  if (constant_dark_energy_) return p.omega_de * (a * a * a);
  const double power = p.w0 + p.wa;
  return p.omega_de * std::exp(-3.0 * (power * log_a + p.wa * (1.0 - a)));
}

double background::dark_energy_scale(double a) const {
  if (constant_dark_energy_) return 1.0;
  const background_parameters& p = parameters_;
  return std::exp(-3.0 * ((1.0 + p.w0 + p.wa) * std::log(a) + p.wa * (1.0 - a)));
}

double background::general_cubic(double a) const {
  const background_parameters& p = parameters_;
  double radiation = 0.0;
  if (p.omega_gamma != 0.0) radiation = p.omega_gamma * (1.0 + neutrino_sum(a)) / a;
  return p.omega_m + a * omega_k_ + dark_energy(a) + radiation;
}

void background::cubic_each(const double* a, double* p, int n) const {
  if (simple_) {
    const double omega_m = parameters_.omega_m, omega_de = parameters_.omega_de;
    const double omega_k = omega_k_;
    for (int i = 0; i < n; ++i) p[i] = constant_cubic(omega_m, omega_k, omega_de, a[i]);
    return;
  }
  for (int first = 0; first < n; first += cubic_block)
    general_cubic_block(a + first, p + first, std::min(cubic_block, n - first));
}

// general_cubic's terms, each for the whole block: the neutrinos' densities in one
// evaluation of their fit per species.
void background::general_cubic_block(const double* a, double* out, int n) const {
  const background_parameters& p = parameters_;
  double de[cubic_block], radiation[cubic_block];
  if (p.omega_de == 0.0) {
    std::fill_n(de, n, 0.0);
  } else if (constant_dark_energy_) {
    for (int i = 0; i < n; ++i) de[i] = p.omega_de * (a[i] * a[i] * a[i]);
  } else {
    // The library's ln and exp, as dark_energy(): each point's calls are independent of
    // the others', so their latencies overlap.
    const double power = p.w0 + p.wa;
    for (int i = 0; i < n; ++i)
      de[i] = p.omega_de * std::exp(-3.0 * (power * std::log(a[i]) + p.wa * (1.0 - a[i])));
  }
  std::fill_n(radiation, n, 0.0);
  if (p.omega_gamma != 0.0) {
    double species[cubic_block], ya[cubic_block], f[cubic_block];
    std::fill_n(species, n, p.n_ur);
    for (const neutrino_term& term : p.massive) {
      for (int i = 0; i < n; ++i) ya[i] = term.y * a[i];
      neutrino_density_each(ya, f, n);
      for (int i = 0; i < n; ++i) species[i] += term.weight * f[i];
    }
    for (int i = 0; i < n; ++i)
      radiation[i] = p.omega_gamma * (1.0 + neutrino_per_photon * species[i]) / a[i];
  }
  for (int i = 0; i < n; ++i) out[i] = p.omega_m + a[i] * omega_k_ + de[i] + radiation[i];
}

double background::log_slope_of_cubic(double a) const {
  double p = 0.0, slope = 0.0;
  general_cubic_and_log_slope(a, p, slope);
  return slope;
}

void background::general_cubic_and_log_slope(double a, double& cubic, double& slope) const {
  const bool logarithm = parameters_.omega_de != 0.0 && !constant_dark_energy_;
  general_cubic_and_log_slope(a, logarithm ? std::log(a) : 0.0, cubic, slope);
}

void background::cubic_and_log_slope_of_log(const double* x, int n, double* a, double* cubic,
                                            double* slope) const {
  for (int i = 0; i < n; ++i) {
    a[i] = std::exp(x[i]);
    general_cubic_and_log_slope(a[i], x[i], cubic[i], slope[i]);
  }
}

void background::general_cubic_and_log_slope(double a, double log_a, double& cubic,
                                             double& slope) const {
  const background_parameters& p = parameters_;
  const double power = p.w0 + p.wa;
  const double de = dark_energy_of_log(a, log_a);
  double radiation = 0.0, radiation_slope = 0.0;
  if (p.omega_gamma != 0.0) {
    // density: N_ur + sum g F; species: its a d/da minus itself, -N_ur + sum g (y F' - F).
    double density = p.n_ur, species = -p.n_ur;
    for (const neutrino_term& n : p.massive) {
      double f = 0.0, f_slope = 0.0;
      neutrino_density_and_slope(n.y * a, f, f_slope);
      density += n.weight * f;
      species += n.weight * (f_slope - f);
    }
    radiation = p.omega_gamma * (1.0 + neutrino_per_photon * density) / a;
    radiation_slope = p.omega_gamma * (-1.0 + neutrino_per_photon * species) / a;
  }
  cubic = p.omega_m + a * omega_k_ + de + radiation;
  slope = omega_k_ * a + de * (3.0 * p.wa * a - 3.0 * power) + radiation_slope;
}

// P(0) = Omega_m > 0 and P(1) = 1. P' = Omega_k + 3 Omega_Lambda a^2 vanishes at most at
// one positive scale factor, so P is monotonic on each side of it.
void background::find_limits() {
  const double omega_lambda = parameters_.omega_de;
  auto p = [this](double a) { return cubic(a); };
  const double ratio = omega_lambda != 0.0 ? -omega_k_ / (3.0 * omega_lambda) : -1.0;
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
  const double far_sign = omega_lambda != 0.0 ? omega_lambda : omega_k_;
  if (far_sign >= 0.0) return;
  double to = 2.0 * from;
  while (p(to) > 0.0) to *= 2.0;
  latest_ = positive_side_of_root(p, from, to);
}

// The same by a search for the first change of sign of P going back from today and
// going forward, on a grid fine in ln a.
void background::find_limits_numerically() {
  auto p = [this](double a) { return cubic(a); };
  earliest_ = 0.0;
  double previous = 1.0;
  for (int k = 1; k <= limit_search_points; ++k) {
    const double a = 1.0 - static_cast<double>(k) / limit_search_points;
    if (a <= 0.0) break;
    if (!(p(a) > 0.0)) {
      earliest_ = positive_side_of_root(p, previous, a);
      break;
    }
    previous = a;
  }
  latest_ = infinity;
  const double step = std::log(farthest_future_scale_factor) / limit_search_points;
  previous = 1.0;
  for (int k = 1; k <= limit_search_points; ++k) {
    const double a = std::exp(step * k);
    if (!(p(a) > 0.0)) {
      latest_ = positive_side_of_root(p, previous, a);
      break;
    }
    previous = a;
  }
}

const piecewise_polynomial& background::growth_over_a() const {
  std::call_once(growth_once_, [this] {
    if (simple_) {
      const double omega_m = parameters_.omega_m;
      auto integrand = [this](double u) {
        const double u2 = u * u;
        const double p = cubic(u2);
        return 2.0 * u2 * u2 / (p * std::sqrt(p));
      };
      auto g = [&](double u, double integral) {
        const double u2 = u * u;
        return 2.5 * omega_m * std::sqrt(cubic(u2)) * integral / (u2 * u2 * u);
      };
      const running_integral integral(integrand, 0.0, 1.0, series_tolerance, max_series_panels);
      growth_.reset(new piecewise_polynomial(
          fit_running_integral(integrand, integral, 0.0, 1.0, running::up_to, g,
                               "the growth factor of " + description())
              .fit));
      return;
    }
  });
  if (!simple_) fit_growth_and_rate();
  return *growth_;
}

// Both fits sample the solution at the same points (the same grids in u), so the states
// found for the first serve the second.
void background::fit_growth_and_rate() const {
  std::call_once(growth_fits_once_, [this] {
    const growth_solution& s = solution();
    std::unordered_map<double, growth_state> states;
    auto state_at = [&](double u) -> const growth_state& {
      auto found = states.find(u);
      if (found == states.end()) found = states.emplace(u, s.at(std::log(u * u))).first;
      return found->second;
    };
    auto g = [&](double u) {
      if (u <= 0.0) return 1.0;
      return std::exp(state_at(u).log_growth) / growth_scale(u * u);
    };
    growth_.reset(new piecewise_polynomial(
        piecewise_polynomial::fit(g, 0.0, 1.0, fit_tolerance, max_fit_cells)));
    auto f = [&](double u) {
      if (u <= 0.0) return growth_offset_ > 0.0 ? 0.0 : 1.0;
      return state_at(u).rate;
    };
    // f -> 0 as a -> 0 with radiation: the fit's relative check needs f / (a / (a + c)).
    auto scaled = [&](double u) {
      const double a = u * u;
      return growth_offset_ > 0.0 ? (u <= 0.0 ? 1.0 : f(u) * growth_scale(a) / a) : f(u);
    };
    growth_rate_.reset(new piecewise_polynomial(
        piecewise_polynomial::fit(scaled, 0.0, 1.0, fit_tolerance, max_fit_cells)));
  });
}

const background::growth_solution& background::solution() const {
  std::call_once(solution_once_,
                 [this] { solution_ = std::make_shared<growth_solution>(*this); });
  return *solution_;
}

const growth_collocation& background::summed_solution() const {
  std::call_once(summed_solution_once_, [this] {
    summed_solution_ = std::make_shared<growth_collocation>(
        parameters_.omega_m, growth_offset_,
        [this](const double* x, int n, double* a, double* p, double* slope) {
          cubic_and_log_slope_of_log(x, n, a, p, slope);
        });
  });
  return *summed_solution_;
}

// Up to today from the collocation; beyond, today's state advanced by the pair, to the
// growth's error bound (1e-10) with a margin of 100, steps at most half a unit of ln a.
void background::growth_integrated(double x, double& log_growth, double& rate) const {
  growth_integrated_each(&x, 1, &log_growth, &rate);
}

void background::growth_integrated_each(const double* x, int n, double* log_growth,
                                        double* rate) const {
  const growth_collocation& s = summed_solution();  // once: its guard costs per call
  for (int i = 0; i < n; ++i) {
    if (x[i] <= 0.0)
      s.at(x[i], log_growth[i], rate[i]);
    else
      growth_beyond_today(s, x[i], log_growth[i], rate[i]);
  }
}

void background::growth_beyond_today(const growth_collocation& s, double x, double& log_growth,
                                     double& rate) const {
  growth_equation e;
  e.tolerance = blueshift_growth_tolerance;
  e.largest_step = blueshift_growth_step;
  e.omega_m = parameters_.omega_m;
  e.growth_offset = growth_offset_;
  e.cubic_and_log_slope = [this](double a, double& p, double& slope) {
    general_cubic_and_log_slope(a, p, slope);
  };
  growth_state today;
  today.log_growth = s.log_growth_today();
  today.rate = s.rate_today();
  const growth_state later = e.advance(today, x);
  log_growth = later.log_growth;
  rate = later.rate;
}

double background::log_growth_today_integrated() const {
  return summed_solution().log_growth_today();
}

const piecewise_polynomial& background::growth_rate_fit() const {
  fit_growth_and_rate();
  return *growth_rate_;
}

const piecewise_polynomial& background::inverse() const {
  std::call_once(inverse_once_, [this] {
    const double widest = 1.0 - std::sqrt(earliest_);  // 1 - u at the horizon
    // m = 1 - u at a distance chi: the root of m q(1 - m) = chi, increasing in m; Newton's
    // method with the exact slope 2 / sqrt(P), kept inside its bracket by bisection.
    auto m_at = [&](double chi) {
      double lo = 0.0, hi = widest, m = std::min(0.5 * chi, 0.5 * widest);
      for (int i = 0; i < bisection_steps; ++i) {
        const double u = 1.0 - m;
        const double excess = m * distance_mean()(u) - chi;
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
    // Finer grids near loitering, where m(chi) turns sharply (see fit_running_integral).
    int cells = max_fit_cells;
    piecewise_polynomial fit;
    for (int level = 0; level < refinement_levels; ++level, cells *= refinement_factor) {
      fit = piecewise_polynomial::fit([&](double chi) { return m_at(chi) / chi; }, 0.0, horizon(),
                                      fit_tolerance, cells);
      if (!(fit.worst_relative_error() > fit_tolerance)) break;
    }
    if (!(fit.worst_relative_error() <= promised_accuracy))
      report_inaccurate("the redshift at a comoving distance of " + description(),
                        fit.worst_relative_error());
    inverse_.reset(new piecewise_polynomial(std::move(fit)));
  });
  return *inverse_;
}

const piecewise_polynomial& background::lookback_mean() const {
  std::call_once(lookback_once_, [this] {
    const double lowest_u = std::sqrt(earliest_);
    lookback_.reset(new piecewise_polynomial(
        fit_running_integral(
            [this](double u) { return lookback_integrand(u); }, lookback_series(), lowest_u,
            1.0, running::from,
            [](double u, double t) { return t / (1.0 - u); },
            "the lookback time of " + description())
            .fit));
  });
  return *lookback_;
}

const piecewise_polynomial& background::age_ratio() const {
  std::call_once(age_once_, [this] {
    const double early_limit = radiation_early_ > 0.0 ? 0.5 : 2.0 / 3.0;
    refined_fit age = fit_running_integral(
        [this](double u) { return age_integrand(u); }, age_series(), 0.0, 1.0, running::up_to,
        [&](double u, double t) {
          if (u <= 0.0) return early_limit;
          const double u2 = u * u;
          return t * radiation_scale(u) / (u2 * u2);
        },
        "");  // reported below, for the redshifts that miss
    age_today_ = age.total;
    age_.reset(new piecewise_polynomial(std::move(age.fit)));
    if (!(age.error <= promised_accuracy)) find_age_misses();
  });
  return *age_;
}

// The fit's own check (between its nodes, and its quadrature against one of twice the
// panels) can miss where the age holds: dark energy with w0 + wa just below 0 keeps pace
// with matter until very early times, and the age's ratio to its early limit approaches it
// too slowly for a polynomial in its first cell. The fit is therefore checked against the
// age integrated over ln u, on a uniform grid in u and at points down to u = 1e-8
// (z = 1e16): misses only below the uniform grid's first point are reported when such an
// age is asked for, with the error found there; misses above it (loitering) are reported
// for the whole age at once; no miss, nothing.
void background::find_age_misses() const {
  const gauss_legendre& rule = blueshift_rule();
  auto age_at = [&](double u) {  // integral_0^u 2 u'^2 / sqrt(P(u'^2)) over s = ln(u / u')
    auto in_s = [&](double s) {
      const double v = u * std::exp(-s);
      return v * 2.0 * v * v / std::sqrt(cubic(v * v));
    };
    double sum = 0.0;
    for (int k = 0; k < age_check_span; ++k) sum += rule.integrate(in_s, k, k + 1.0);
    return sum;
  };
  double largest_miss = 0.0, worst = 0.0;
  auto check_at = [&](double u) {
    const double fitted = (*age_)(u) * (u * u) * (u * u) / radiation_scale(u);
    const double expected = age_at(u);
    const double error = std::fabs(fitted - expected) / expected;
    if (error <= promised_accuracy) return;
    largest_miss = std::max(largest_miss, u);
    worst = std::max(worst, error);
  };
  const double decade_step = std::pow(10.0, 1.0 / age_checks_per_decade);
  for (int k = 0; k <= age_check_points; ++k)
    check_at(std::pow(10.0, -static_cast<double>(k) / age_checks_per_decade));
  for (int j = 1; j <= age_uniform_checks; ++j) check_at(static_cast<double>(j) / age_uniform_checks);
  if (largest_miss == 0.0) return;
  if (largest_miss * decade_step < 1.0 / age_uniform_checks) {
    // The ages between the last miss and the next point that holds are not known to hold.
    age_misses_below_ = largest_miss * decade_step;
    age_error_beyond_ = worst;
  } else {
    report_inaccurate("the age of " + description(), worst);
  }
}

void background::report_age_beyond() const {
  if (warned_age_.exchange(true)) return;  // one line per model
  std::ostringstream line;
  line.precision(3);
  const double u = age_misses_below_;
  line << "WARNING in fentracosmology: the age of " << description() << " holds to "
       << promised_accuracy << " relative only up to z = " << 1.0 / (u * u) - 1.0
       << ", to " << age_error_beyond_ << " beyond";
  fentra_report(line.str());
}

double background::age_today() const {
  age_ratio();
  return age_today_;
}

const piecewise_polynomial& background::expansion_ratio() const {
  std::call_once(expansion_once_, [this] {
    expansion_.reset(new piecewise_polynomial(piecewise_polynomial::fit(
        [&](double u) {
          if (u <= 0.0) return 1.0;
          return std::sqrt(cubic(u * u)) * u / radiation_scale(u);
        },
        0.0, 1.0, fit_tolerance, max_fit_cells)));
  });
  return *expansion_;
}

const piecewise_polynomial& background::scaled_expansion() const {
  std::call_once(scaled_expansion_once_, [this] {
    const int k = expansion_power();
    scaled_expansion_.reset(new piecewise_polynomial(piecewise_polynomial::fit(
        [&](double u) {
          // E u^k = sqrt(P(u^2)) u^(k - 3), k = 4 only with radiation (P u^2 -> Omega_r).
          const double u2 = u * u;
          return k == 4 ? std::sqrt(cubic(u2) * u2) : std::sqrt(cubic(u2));
        },
        0.0, 1.0, fit_tolerance, max_fit_cells)));
  });
  return *scaled_expansion_;
}

const piecewise_polynomial& background::scaled_inverse_expansion() const {
  std::call_once(scaled_inverse_expansion_once_, [this] {
    const int k = expansion_power();
    scaled_inverse_expansion_.reset(new piecewise_polynomial(piecewise_polynomial::fit(
        [&](double u) {
          const double u2 = u * u;
          return 1.0 / (k == 4 ? std::sqrt(cubic(u2) * u2) : std::sqrt(cubic(u2)));
        },
        0.0, 1.0, fit_tolerance, max_fit_cells)));
  });
  return *scaled_inverse_expansion_;
}

double background::distance_beyond_today(double z) const {
  auto integrand = [this](double s) {
    const double b = std::exp(s);
    return std::sqrt(b / cubic(b));
  };
  return -blueshift_integral(integrand, -std::log1p(z), latest_,
                             near_recollapse("the comoving distance"));
}

double background::lookback_beyond_today(double z) const {
  auto integrand = [this](double s) {
    const double b = std::exp(s);
    return b * std::sqrt(b / cubic(b));
  };
  return -blueshift_integral(integrand, -std::log1p(z), latest_,
                             near_recollapse("the lookback time"));
}

double background::growth_over_a_beyond_today(double z) const {
  const double a = 1.0 / (1.0 + z);
  if (!simple_)
    return std::exp(solution().beyond_today(-std::log1p(z)).log_growth) / growth_scale(a);
  auto integrand = [this](double s) {
    const double b = std::exp(s);
    const double p = cubic(b);
    return b * b * std::sqrt(b) / (p * std::sqrt(p));
  };
  const double sum = blueshift_integral(integrand, -std::log1p(z), latest_,
                                        near_recollapse("the growth factor"));
  const double e = std::sqrt(cubic(a) / (a * a * a));
  return e / a * (growth_over_a_today() + 2.5 * parameters_.omega_m * sum);
}

double background::growth_rate_beyond_today(double z) const {
  if (!simple_) return solution().beyond_today(-std::log1p(z)).rate;
  const double a = 1.0 / (1.0 + z);
  return growth_rate(a, growth_over_a_beyond_today(z));
}

std::shared_ptr<const background> background::of(double omega_m, double omega_lambda) {
  background_parameters p;
  p.omega_m = omega_m;
  p.omega_de = omega_lambda;
  return of(p);
}

std::shared_ptr<const background> background::of(const background_parameters& parameters) {
  // A few recent backgrounds are kept: catalogues are converted with one parameter set at
  // a time, and threads may alternate between a few.
  static std::mutex lock;
  static std::list<std::shared_ptr<const background>> recent;
  auto same = [&](const background_parameters& held) {
    if (std::memcmp(&held.omega_m, &parameters.omega_m, 6 * sizeof(double)) != 0 ||
        held.massive.size() != parameters.massive.size() || held.flat != parameters.flat)
      return false;
    for (std::size_t i = 0; i < held.massive.size(); ++i)
      if (std::memcmp(&held.massive[i], &parameters.massive[i], sizeof(neutrino_term)) != 0)
        return false;
    return true;
  };
  {
    std::lock_guard<std::mutex> guard(lock);
    for (auto it = recent.begin(); it != recent.end(); ++it)
      if (same((*it)->parameters_)) {
        recent.splice(recent.begin(), recent, it);
        return recent.front();
      }
  }
  // Built outside the lock, so that other parameter sets are not held up; two threads
  // asking for the same new set may each build one (the same bits).
  auto made = std::make_shared<const background>(parameters);
  std::lock_guard<std::mutex> guard(lock);
  recent.push_front(made);
  if (recent.size() > kept_backgrounds) recent.pop_back();
  return made;
}

}  // namespace fentra
