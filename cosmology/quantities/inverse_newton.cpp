#include "cosmology/quantities/inverse_newton.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cosmology/quantities/chunk_kernels.h"
#include "cosmology/quantities/inverse_fits.h"

namespace fentra {
namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double four_pi = 4.0 * 3.14159265358979323846;
// A value stops once its Newton step moves z by less than this times (1 + z), far inside
// the inverses' bound of 1e-9 (1 + z): the step after it would be below the rounding.
constexpr double step_tolerance = 1e-12;
// Bisections alone halve the bracket: 64 of them reach a double's resolution in m.
constexpr int most_steps = 100;
// The margin on the table's bound of Newton's error, and the largest step the bound is
// trusted for (relative to u): a step that small from the table's start ends the search with
// no further evaluation, its error a quadratic in the step.
constexpr double curvature_margin = 8.0;
constexpr double bounded_step = 1e-4;
// Below this redshift one rounding of a lookback time moves z by far less than the bound
// (E(z) < 1e5 there, against the 4e6 it takes), so only redshifts above it are checked.
constexpr double lookback_rounding_checked_above = 1e3;

// z at m = 1 - u: m (2 - m) / u^2, exact to its rounding down to z = 0.
double redshift_of(double m) {
  const double u = 1.0 - m;
  return m * (2.0 - m) / (u * u);
}

// The volume's table runs in cbrt(V), which grows linearly from z = 0 as the others do.
bool cube_root_table(quantity which) { return which == quantity::comoving_volume; }

bool flat_volume(const model& m, quantity which) {
  return which == quantity::comoving_volume && m.form() == transverse_form::flat;
}

// chi of a flat model's volume V = 4 pi chi^3 / 3 (NaN, infinities and signs kept).
void distances_of_volumes(const double* volume, double* chi) {
  for (int i = 0; i < precise_chunk; ++i) chi[i] = std::cbrt(volume[i] * (3.0 / four_pi));
}

}  // namespace

newton_inverse::newton_inverse(const model& m, quantity which)
    : model_(m),
      which_(flat_volume(m, which) ? quantity::comoving : which),
      volume_as_distance_(flat_volume(m, which)) {
  const background& b = m.shape();
  widest_ = std::min(1.0 - 1.0 / std::sqrt(1.0 + largest_inverse_redshift),
                     1.0 - std::sqrt(b.earliest_scale_factor()));
  tabulate();
  // Only a closed model's luminosity distance can turn (the other quantities' slopes are
  // positive integrands): the search is then made again up to its maximum.
  for (int j = 1; j <= intervals; ++j) {
    if (slope_[j] > 0.0) continue;
    widest_ = maximum_between(m_[j - 1], m_[j]);
    peaked_ = true;
    tabulate();
    break;
  }
}

double newton_inverse::maximum_between(double lo, double hi) const {
  for (int step = 0; step < most_steps; ++step) {
    const double mid = 0.5 * (lo + hi);
    if (!(mid > lo && mid < hi)) break;
    double f = 0.0, slope = 0.0;
    values(&mid, &f, &slope, 1);
    (slope > 0.0 ? lo : hi) = mid;
  }
  return lo;  // the last m of positive slope: the table stays increasing
}

void newton_inverse::tabulate() {
  const background& b = model_.shape();
  for (int j = 0; j <= intervals; ++j) m_[j] = widest_ * j / intervals;
  values(m_, value_, slope_, intervals + 1);
  std::copy(value_, value_ + intervals + 1, x_);
  // Newton's error after a step of size d from m is f''/(2 f') d^2: bounded on each interval
  // by the slopes' change across it, with a margin for f'' varying inside it.
  for (int j = 0; j < intervals; ++j) {
    const double bending = std::fabs(slope_[j + 1] - slope_[j]) / (m_[j + 1] - m_[j]);
    const double least = std::min(slope_[j], slope_[j + 1]);
    curvature_[j] = least > 0.0 ? curvature_margin * bending / (2.0 * least)
                                : std::numeric_limits<double>::infinity();
  }
  if (cube_root_table(which_)) {
    // d cbrt(V) / dm = slope / (3 cbrt(V)^2); at m = 0, where V = 4 pi chi^3 / 3,
    // cbrt(4 pi / 3) d chi / dm.
    for (int j = 0; j <= intervals; ++j) {
      const double y = std::cbrt(value_[j]);
      slope_[j] = j == 0 ? std::cbrt(four_pi / 3.0) * b.distance_integrand(1.0)
                         : slope_[j] / (3.0 * y * y);
      x_[j] = y;
    }
  }
  for (int j = 0; j < intervals; ++j) {
    width_[j] = x_[j + 1] - x_[j];
    end_slopes_[j][0] = width_[j] / slope_[j];
    end_slopes_[j][1] = width_[j] / slope_[j + 1];
  }
}

void newton_inverse::values(const double* m, double* f, double* slope, int n) const {
  const background& b = model_.shape();
  if (which_ == quantity::lookback_time) {
    b.lookback_integrated(m, f, n);
    for (int i = 0; i < n; ++i) slope[i] = b.lookback_integrand(1.0 - m[i]);
    return;
  }
  double chi[precise_chunk], u_of[precise_chunk], slope_of[precise_chunk];
  b.distance_integrated(m, chi, n);
  for (int i = 0; i < n; ++i) u_of[i] = 1.0 - m[i];
  b.distance_integrand_each(u_of, slope_of, n);
  const transverse_form form = model_.form();
  const double omega_k = model_.omega_k();
  if (which_ == quantity::luminosity && form == transverse_form::flat) {
    // S_k(chi) = chi: the loop of the general form's bits without its calls, so it vectorises
    for (int i = 0; i < n; ++i) {
      const double u = u_of[i];
      f[i] = chi[i] / (u * u);
      slope[i] = (slope_of[i] + 2.0 * chi[i] / u) / (u * u);
    }
    return;
  }
  for (int i = 0; i < n; ++i) {
    const double u = u_of[i];
    const double dchi = slope_of[i];
    if (which_ == quantity::comoving) {
      f[i] = chi[i];
      slope[i] = dchi;
      continue;
    }
    const double s = chunk::transverse_of(form, omega_k, chi[i]);
    if (which_ == quantity::luminosity) {
      // S_k(chi) / u^2. d S_k / d chi from chi itself: sqrt(1 + Omega_k S_k^2) would lose
      // the sign of a closed model's cosine beyond its half-way point, where the steps then
      // went the wrong way.
      f[i] = s / (u * u);
      slope[i] = (chunk::transverse_slope_of(form, omega_k, chi[i]) * dchi + 2.0 * s / u) / (u * u);
    } else {  // comoving_volume: dV / d chi = 4 pi S_k^2
      f[i] = chunk::volume_of(form, omega_k, chi[i]);
      slope[i] = four_pi * s * s * dchi;
    }
  }
}

// The fits' report of where one rounding of the time misses the bound, for the values the
// search found (the fits report their own).
void newton_inverse::report_rounding(const double* x, const double* z, int found,
                                     const int* order) const {
  double checked[precise_chunk] = {}, at[precise_chunk] = {}, e[precise_chunk];
  int early = 0;
  for (int k = 0; k < found; ++k) {
    const int i = order[k];
    if (!(z[i] > lookback_rounding_checked_above)) continue;
    checked[i] = x[i], at[i] = z[i];
    ++early;
  }
  if (early == 0) return;
  chunk::expansion(model_.shape(), at, e);
  inverse_fits::of(model_).report_lookback_rounding(checked, at, e, 0.0);
}

int newton_inverse::interval_of(double x) const {
  const int j = static_cast<int>(std::upper_bound(x_, x_ + intervals + 1, x) - x_) - 1;
  return std::min(std::max(j, 0), intervals - 1);
}

// The cubic Hermite interpolant of m in the table's variable on interval j, kept inside it.
double newton_inverse::start_of(int j, double x) const {
  const double t = (x - x_[j]) / width_[j];
  const double d0 = end_slopes_[j][0], d1 = end_slopes_[j][1];
  double m = m_[j] + t * (m_[j + 1] - m_[j]);
  if (std::isfinite(d0) && std::isfinite(d1)) {
    const double r = 1.0 - t;
    m = (1.0 + 2.0 * t) * r * r * m_[j] + t * r * r * d0 + t * t * (3.0 - 2.0 * t) * m_[j + 1] -
        t * t * r * d1;
  }
  return std::min(std::max(m, m_[j]), m_[j + 1]);
}

void newton_inverse::redshifts(const double* given, double* z) const {
  double distances[precise_chunk];
  if (volume_as_distance_) distances_of_volumes(given, distances);
  const double* x = volume_as_distance_ ? distances : given;
  const bool cube_root = cube_root_table(which_);
  double m[precise_chunk], lo[precise_chunk], hi[precise_chunk];
  double g_lo[precise_chunk], g_hi[precise_chunk];  // the bracket's residuals
  int active[precise_chunk], interval[precise_chunk];
  int left = 0, beyond = 0;
  const double largest = value_[intervals];
  for (int i = 0; i < precise_chunk; ++i) {
    z[i] = x[i] == 0.0 ? 0.0 : nan_value;
    if (x[i] > largest && !peaked_) ++beyond;  // above a maximum: not reached
    if (!(x[i] > 0.0 && x[i] <= largest)) continue;
    const double y = cube_root ? std::cbrt(x[i]) : x[i];
    const int j = interval_of(y);
    lo[i] = m_[j], hi[i] = m_[j + 1];
    g_lo[i] = value_[j] - x[i], g_hi[i] = value_[j + 1] - x[i];
    m[i] = start_of(j, y);
    interval[i] = j;
    active[left++] = i;
  }
  // The active values side by side: each step evaluates the series at theirs alone.
  double at[precise_chunk], f[precise_chunk], slope[precise_chunk];
  const int found = left;
  int order[precise_chunk];
  std::copy(active, active + left, order);
  for (int step = 0; step < most_steps && left > 0; ++step) {
    for (int k = 0; k < left; ++k) at[k] = m[active[k]];
    values(at, f, slope, left);
    int kept = 0;
    for (int k = 0; k < left; ++k) {
      const int i = active[k];
      const double g = f[k] - x[i];
      if (g == 0.0) continue;  // m is the root itself
      if (g > 0.0)
        hi[i] = m[i], g_hi[i] = g;
      else
        lo[i] = m[i], g_lo[i] = g;
      // dz / (1 + z) = 2 dm / u: a Newton step below the tolerance, or whose error after it
      // is, is the last one, taken even where rounding puts it on the bracket's end.
      const double newton = m[i] - g / slope[k];
      const double moved = std::fabs(newton - m[i]), u = 1.0 - m[i];
      const double left_after = moved <= bounded_step * u
                                    ? curvature_[interval[i]] * moved * moved
                                    : moved;  // Newton's error after the step, at most
      if (2.0 * std::min(moved, left_after) <= step_tolerance * u) {
        m[i] = std::min(std::max(newton, lo[i]), hi[i]);
        continue;
      }
      // A step that leaves the bracket is replaced by the bracket's secant (the root is then
      // near one of its ends), or, failing that, its midpoint.
      double next = newton;
      if (!(next > lo[i] && next < hi[i]))
        next = lo[i] - g_lo[i] * (hi[i] - lo[i]) / (g_hi[i] - g_lo[i]);
      if (!(next > lo[i] && next < hi[i])) next = 0.5 * (lo[i] + hi[i]);
      m[i] = next;
      // a bracket with no double inside it stops too
      if (next > lo[i] && next < hi[i]) active[kept++] = i;
    }
    left = kept;
  }
  for (int k = 0; k < found; ++k) z[order[k]] = redshift_of(m[order[k]]);
  if (which_ == quantity::lookback_time) report_rounding(x, z, found, order);
  if (beyond == 0) return;
  // Beyond the search: the fitted inverse, asked for those values alone.
  double far[precise_chunk], far_z[precise_chunk];
  for (int i = 0; i < precise_chunk; ++i) far[i] = x[i] > largest ? x[i] : 0.0;
  inverse_fits::of(model_).redshifts(which_, far, far_z);
  for (int i = 0; i < precise_chunk; ++i)
    if (x[i] > largest) z[i] = far_z[i];
}

}  // namespace fentra
