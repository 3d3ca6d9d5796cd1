/*
 * Integrates ln D and its rate f over x = ln a with an adaptive Runge-Kutta pair. Every step
 * evaluates the slope through the caller's cubic_and_log_slope, which must be set first, and
 * returns a trial state with an error in units of the tolerance. The solve from the early growing
 * mode to today keeps the accepted states in ascending x. Lookups then take a single step from the
 * nearest earlier state, while advance runs its own step control from a given state in either
 * direction.
 */
#include "cosmology/model/growth_equation.h"

#include <algorithm>
#include <cmath>

namespace fentra {
namespace {

constexpr double start_scale_factor = 1e-12;
constexpr double first_step = 1e-3;
constexpr double safety = 0.9;
constexpr double largest_growth = 5.0, smallest_shrink = 0.2;
// Rejected tries count too. From ln(1e-12), about -27.6, steps of at most 0.05 need at least 553.
constexpr int max_steps = 1000000;

// Dormand-Prince 5(4): nodes, stages, fifth-order weights and their fourth-order partner.
constexpr double c2 = 1.0 / 5, c3 = 3.0 / 10, c4 = 4.0 / 5, c5 = 8.0 / 9;
constexpr double a21 = 1.0 / 5;
constexpr double a31 = 3.0 / 40, a32 = 9.0 / 40;
constexpr double a41 = 44.0 / 45, a42 = -56.0 / 15, a43 = 32.0 / 9;
constexpr double a51 = 19372.0 / 6561, a52 = -25360.0 / 2187, a53 = 64448.0 / 6561,
                 a54 = -212.0 / 729;
constexpr double a61 = 9017.0 / 3168, a62 = -355.0 / 33, a63 = 46732.0 / 5247, a64 = 49.0 / 176,
                 a65 = -5103.0 / 18656;
constexpr double b1 = 35.0 / 384, b3 = 500.0 / 1113, b4 = 125.0 / 192, b5 = -2187.0 / 6784,
                 b6 = 11.0 / 84;
// Differences of the two weight sets, so the error comes from one sum; e7 stands alone because the
// fifth-order result gives the seventh stage no weight.
constexpr double e1 = b1 - 5179.0 / 57600, e3 = b3 - 7571.0 / 16695, e4 = b4 - 393.0 / 640,
                 e5 = b5 + 92097.0 / 339200, e6 = b6 - 187.0 / 2100, e7 = -1.0 / 40;

}  // namespace

void growth_equation::slope(double x, const double y[2], double dy[2]) const {
  const double a = std::exp(x);
  double p = 0.0, log_slope = 0.0;
  cubic_and_log_slope(a, p, log_slope);
  const double f = y[1];
  dy[0] = f;
  // log_slope is a P', hence the division by P. With matter alone P = omega_m and log_slope = 0,
  // so f = 1 gives 1.5 - 1 - 0.5 = 0 and D keeps growing as a.
  dy[1] = 1.5 * omega_m / p - f * f - (0.5 + 0.5 * log_slope / p) * f;
}

growth_state growth_equation::step(const growth_state& s, double h, double* error) const {
  const double y[2] = {s.log_growth, s.rate};
  double k1[2], k2[2], k3[2], k4[2], k5[2], k6[2], k7[2], t[2];
  if (s.first_slope) {
    k1[0] = s.slope[0];
    k1[1] = s.slope[1];
  } else {
    slope(s.x, y, k1);
  }
  for (int i = 0; i < 2; ++i) t[i] = y[i] + h * a21 * k1[i];
  slope(s.x + c2 * h, t, k2);
  for (int i = 0; i < 2; ++i) t[i] = y[i] + h * (a31 * k1[i] + a32 * k2[i]);
  slope(s.x + c3 * h, t, k3);
  for (int i = 0; i < 2; ++i) t[i] = y[i] + h * (a41 * k1[i] + a42 * k2[i] + a43 * k3[i]);
  slope(s.x + c4 * h, t, k4);
  for (int i = 0; i < 2; ++i)
    t[i] = y[i] + h * (a51 * k1[i] + a52 * k2[i] + a53 * k3[i] + a54 * k4[i]);
  slope(s.x + c5 * h, t, k5);
  for (int i = 0; i < 2; ++i)
    t[i] = y[i] + h * (a61 * k1[i] + a62 * k2[i] + a63 * k3[i] + a64 * k4[i] + a65 * k5[i]);
  slope(s.x + h, t, k6);
  double next[2];
  for (int i = 0; i < 2; ++i)
    next[i] = y[i] + h * (b1 * k1[i] + b3 * k3[i] + b4 * k4[i] + b5 * k5[i] + b6 * k6[i]);
  // Taken at the new point, this stage completes the error estimate and serves as the next step's
  // k1, leaving six new slopes per step.
  slope(s.x + h, next, k7);
  double worst = 0.0;
  for (int i = 0; i < 2; ++i) {
    const double e =
        h * (e1 * k1[i] + e3 * k3[i] + e4 * k4[i] + e5 * k5[i] + e6 * k6[i] + e7 * k7[i]);
    // Relative to values above 1 in size, absolute below: ln D = -8 is allowed 8 times the
    // tolerance. The worse component decides.
    worst = std::max(worst, std::fabs(e) / (tolerance * std::max(1.0, std::fabs(next[i]))));
  }
  *error = worst;
  growth_state r;
  r.x = s.x + h;
  r.log_growth = next[0];
  r.rate = next[1];
  r.slope[0] = k7[0];
  r.slope[1] = k7[1];
  r.first_slope = true;
  return r;
}

growth_state growth_equation::advance(const growth_state& from, double x) const {
  growth_state s = from;
  const double direction = x >= from.x ? 1.0 : -1.0;
  double h = direction * std::min(first_step, std::fabs(x - from.x));
  for (int i = 0; i < max_steps && s.x != x; ++i) {
    // The sign makes one test serve both directions: going back to x = -1 from -0.98 with h =
    // -0.05, the overshoot is 0.03 and h becomes -0.02.
    if (direction * (s.x + h - x) > 0.0) h = x - s.x;
    double error = 0.0;
    const growth_state next = step(s, h, &error);
    // The local error scales as h^5, hence the power -0.2: error 32 gives 0.9 * 0.5 = 0.45. An
    // error above 1 gives at most 0.9, so a retry is always shorter.
    const double factor =
        error == 0.0 ? largest_growth
                     : std::min(largest_growth,
                                std::max(smallest_shrink, safety * std::pow(error, -0.2)));
    if (error <= 1.0) s = next;
    h = direction * std::min(largest_step, std::fabs(h * factor));
  }
  if (s.x != x) s.first_slope = false;  // its slope was at the x it had
  s.x = x;
  return s;
}

std::vector<growth_state> growth_equation::solve_to_today() const {
  growth_state s;
  const double a = start_scale_factor;
  s.x = std::log(a);
  s.log_growth = std::log(a + growth_offset);
  s.rate = a / (a + growth_offset);
  std::vector<growth_state> path;
  double h = first_step;
  for (int i = 0; i < max_steps && s.x < 0.0; ++i) {
    if (s.x + h > 0.0) h = -s.x;
    double error = 0.0;
    growth_state next = step(s, h, &error);
    const double factor =
        error == 0.0 ? largest_growth
                     : std::min(largest_growth,
                                std::max(smallest_shrink, safety * std::pow(error, -0.2)));
    if (error <= 1.0) {
      // Stored on the state being left, so each entry holds the distance to its successor; the
      // last one gets 0.
      s.step = h;
      path.push_back(s);
      s = next;
      // Snapping a state this close to today avoids a further step of rounding size and makes the
      // path end at exactly 0.
      if (s.x > 0.0 || -s.x < 1e-15) {
        if (s.x != 0.0) s.first_slope = false;  // its slope was at the x it had
        s.x = 0.0;
      }
    }
    h = std::min(largest_step, h * factor);
  }
  s.step = 0.0;
  path.push_back(s);
  return path;
}

growth_state growth_equation::at(const std::vector<growth_state>& path, double x) const {
  if (x <= path.front().x) {  // before the start: the growing mode the solution starts on
    growth_state early;
    const double a = std::exp(x);
    early.x = x;
    early.log_growth = std::log(a + growth_offset);
    early.rate = a / (a + growth_offset);
    return early;
  }
  if (x >= path.back().x) return path.back();
  // The two returns above leave x strictly inside the path, so the state found has a predecessor
  // and is never end().
  auto after = std::upper_bound(path.begin(), path.end(), x,
                                [](double v, const growth_state& s) { return v < s.x; });
  const growth_state& before = *(after - 1);
  if (x == before.x) return before;
  double error = 0.0;
  growth_state r = step(before, x - before.x, &error);
  // s.x + (x - s.x) can round to a neighbour of x; the stored slope then belongs to that
  // neighbour.
  if (r.x != x) r.first_slope = false;
  r.x = x;
  return r;
}

}  // namespace fentra
