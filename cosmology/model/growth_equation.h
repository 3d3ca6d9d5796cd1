#ifndef FENTRA_COSMOLOGY_MODEL_GROWTH_EQUATION_H
#define FENTRA_COSMOLOGY_MODEL_GROWTH_EQUATION_H

#include <functional>
#include <vector>

// The growth equation D'' + (1/2 + a P' / (2 P)) D' = 3/2 Omega_m / P D in x = ln a, with
// P = a^3 E^2, written for y = ln D and f = D' / D = d ln D / d ln a:
//   y' = f,   f' = 3/2 Omega_m / P - f^2 - (1/2 + a P' / (2 P)) f,
// which stays well scaled from the radiation era to today. Solved from a = 1e-12 on the
// growing mode a + growth_offset (Meszaros), by Dormand and Prince's embedded 5(4) pair
// with steps kept to `tolerance` in y and f (1e-14, no longer than 0.05, for the fits).
// (The integrated method's solve is by collocation: cosmology/model/growth_collocation.h.)
namespace fentra {

struct growth_state {
  double x = 0.0;           // ln a
  double log_growth = 0.0;  // y = ln D
  double rate = 0.0;        // f
  double step = 0.0;        // the accepted step that started here
  double slope[2] = {0.0, 0.0};  // (y', f') here, where a path keeps them (first_slope)
  bool first_slope = false;
};

struct growth_equation {
  static constexpr double fit_tolerance = 1e-14;
  static constexpr double fit_largest_step = 0.05;

  double omega_m = 0.0;
  double growth_offset = 0.0;  // 2 a_eq / 3
  double tolerance = fit_tolerance;
  // Steps stay short against the scales of P, so that the error estimate cannot miss them.
  double largest_step = fit_largest_step;
  // P(a) and a P'(a) at once (they share their costly terms).
  std::function<void(double a, double& cubic, double& log_slope)> cubic_and_log_slope;

  // The accepted steps from the start to x = 0 (the last state is today's).
  std::vector<growth_state> solve_to_today() const;
  // ln D and f at x between the path's first and last, by one step from the state before.
  growth_state at(const std::vector<growth_state>& path, double x) const;
  // ln D and f at x from the path's state `from`, by adaptive steps (either direction).
  growth_state advance(const growth_state& from, double x) const;

 private:
  void slope(double x, const double y[2], double dy[2]) const;
  // One step of size h from s; error estimate in *error. The slope at s is s.slope if
  // s.first_slope, and the result keeps the slope at its end (the last stage), which the
  // next step from it takes as its first (the same bits as computing it again).
  growth_state step(const growth_state& s, double h, double* error) const;
};

}  // namespace fentra

#endif
