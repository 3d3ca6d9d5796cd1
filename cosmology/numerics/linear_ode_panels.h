#ifndef FENTRA_COSMOLOGY_NUMERICS_LINEAR_ODE_PANELS_H
#define FENTRA_COSMOLOGY_NUMERICS_LINEAR_ODE_PANELS_H

#include <functional>
#include <vector>

// The solution of w'' + p(x) w' + q(x) w = 0 from w(lower) = w0, w'(lower) = v0 to upper,
// by Chebyshev collocation on panels: on each panel the coefficients are sampled once at
// `points` Chebyshev-Lobatto nodes and w'' there solves the panel's linear system in the
// integral form (w' and w from w'' by the nodes' integration matrix, which keeps the
// system well conditioned), so that a panel costs `points` samples of the coefficients
// however long it is. A panel is kept when the Chebyshev series of w'' has decayed to
// `tolerance` (the last terms of the series of w and w' it gives, against the larger of 1
// and |w| at the panel's end, for w' times slope_scale there if given: a caller that needs
// w' to a precision relative to a small scale of its own says so); otherwise it is tried
// again shorter. Widths follow the decay as a step size
// follows an error estimate. w and w' anywhere in [lower, upper] come from the panels'
// series, a sum without further samples.
namespace fentra {

class linear_ode_panels {
 public:
  static constexpr int points = 12;  // samples per panel
  // p and q at n points x at once.
  using coefficients = std::function<void(const double* x, int n, double* p, double* q)>;

  linear_ode_panels(const coefficients& pq, double lower, double upper, double w0, double v0,
                    double tolerance, double first_width, double widest,
                    const std::function<double(double)>& slope_scale = nullptr);

  // w and w' at lower <= x <= upper.
  void at(double x, double& w, double& v) const;
  int panels() const { return static_cast<int>(starts_.size()); }
  int samples() const { return samples_; }

 private:
  // One attempt at the panel [x0, x0 + 2 h] from (w0, v0): the series of w and w' into
  // the panel's slot, its end values, and its decay measure (<= 1: kept).
  double solve_panel(const coefficients& pq, double x0, double h, double w0, double v0,
                     double tolerance, double slope_scale, double* w_series, double* v_series, double& w_end,
                     double& v_end);

  std::vector<double> starts_, half_widths_;
  std::vector<double> series_;  // per panel, the series of w then of w' (points + 2 terms each)
  double upper_ = 0.0;
  int samples_ = 0;
};

}  // namespace fentra

#endif
