#ifndef FENTRA_COSMOLOGY_MODEL_GROWTH_COLLOCATION_H
#define FENTRA_COSMOLOGY_MODEL_GROWTH_COLLOCATION_H

#include <functional>
#include <memory>

#include "cosmology/numerics/linear_ode_panels.h"

// The growth equation D'' + (1/2 + a P' / (2 P)) D' = 3/2 Omega_m / P D in x = ln a
// (cosmology/model/growth_equation.h), solved by collocation on panels
// (cosmology/numerics/linear_ode_panels.h) for w = D / (a + c), D over Meszaros' growing
// mode a + c, c = 2 a_eq / 3:
//   w'' + (2 mu + beta) w' + (mu (1 + beta) - alpha) w = 0,
// mu = a / (a + c), beta = 1/2 + a P' / (2 P), alpha = 3/2 Omega_m / P. The last
// coefficient vanishes while matter and radiation alone matter, so that w starts at 1 with
// w' = 0 (the mode itself) from a = 1e-12 and stays flat until the other terms of P wake:
// the early panels are long. The equation being linear, a panel costs its samples of P and
// one small linear solve, whatever the steps an explicit pair would need; about 200
// samples of P from a = 1e-12 to today, where the Dormand-Prince pair takes over 2000 for
// the same error. ln D and f from today back to the start, for models other than the
// cosmological constant ones without radiation.
namespace fentra {

class growth_collocation {
 public:
  static constexpr double start_scale_factor = 1e-12;  // as the pair's solve
  static constexpr double tolerance = 1e-12;
  // a, P and a P' at n values x of ln a at once.
  using cubic_of_log =
      std::function<void(const double* x, int n, double* a, double* p, double* log_slope)>;

  growth_collocation(double omega_m, double growth_offset, const cubic_of_log& cubic);

  // ln D (D -> a + c early) and f = d ln D / d ln a at ln a = x <= 0; before the start,
  // the growing mode the solution starts on.
  void at(double x, double& log_growth, double& rate) const;
  double log_growth_today() const { return log_growth_today_; }
  double rate_today() const { return rate_today_; }
  int samples() const { return panels_->samples(); }

 private:
  void from_panels(double x, double& log_growth, double& rate) const;

  double growth_offset_;
  double start_;  // ln of the start's scale factor
  std::unique_ptr<const linear_ode_panels> panels_;
  double log_growth_today_ = 0.0, rate_today_ = 0.0;
};

}  // namespace fentra

#endif
