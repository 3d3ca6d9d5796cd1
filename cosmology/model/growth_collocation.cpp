#include "cosmology/model/growth_collocation.h"

#include <cmath>

namespace fentra {
namespace {

// The first panel's width in ln a, and the widest: long enough that the flat early era
// takes few panels, short enough that the solution's own modes (e^(-x / 2) and the like)
// stay well inside a panel's series.
constexpr double first_width = 2.0;
constexpr double widest = 4.0;

}  // namespace

growth_collocation::growth_collocation(double omega_m, double growth_offset,
                                       const cubic_of_log& cubic)
    : growth_offset_(growth_offset), start_(std::log(start_scale_factor)) {
  const double c = growth_offset;
  auto coefficients = [&](const double* x, int n, double* p, double* q) {
    double a[linear_ode_panels::points], cube[linear_ode_panels::points],
        slope[linear_ode_panels::points];
    cubic(x, n, a, cube, slope);
    for (int j = 0; j < n; ++j) {
      const double mu = a[j] / (a[j] + c);
      const double beta = 0.5 + 0.5 * slope[j] / cube[j];
      const double alpha = 1.5 * omega_m / cube[j];
      p[j] = 2.0 * mu + beta;
      q[j] = mu * (1.0 + beta) - alpha;
    }
  };
  // f = mu + w' / w to the tolerance relative to f itself, which is mu (a / c) deep in the
  // radiation era: w' there against mu.
  auto rate_scale = [c](double x) {
    const double a = std::exp(x);
    return a / (a + c);
  };
  panels_.reset(new linear_ode_panels(coefficients, start_, 0.0, 1.0, 0.0, tolerance,
                                      first_width, widest, rate_scale));
  from_panels(0.0, log_growth_today_, rate_today_);
}

void growth_collocation::at(double x, double& log_growth, double& rate) const {
  if (x == 0.0) {  // today, which pads the last chunk of a call
    log_growth = log_growth_today_;
    rate = rate_today_;
    return;
  }
  from_panels(x, log_growth, rate);
}

void growth_collocation::from_panels(double x, double& log_growth, double& rate) const {
  const double a = std::exp(x);
  const double scale = a + growth_offset_, mu = a / scale;
  if (x <= start_) {
    log_growth = std::log(scale);
    rate = mu;
    return;
  }
  double w = 1.0, v = 0.0;
  panels_->at(x, w, v);
  log_growth = std::log(scale) + std::log(w);
  rate = mu + v / w;
}

}  // namespace fentra
