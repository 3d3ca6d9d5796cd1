#include "cosmology/quantities/inverse_fits.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "cosmology/model/constants.h"
#include "cosmology/numerics/fit_policy.h"
#include "cosmology/quantities/chunk_kernels.h"
#include "framework/report.h"

namespace fentra {
namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr int root_steps = 200;
// Newton steps that refine the lookback time's second piece; each one squares the
// relative error of the fit's redshift (1e-7 at worst) down to the rounding of t.
constexpr int lookback_newton_steps = 2;
// The bound the inverses hold: |z - z_true| <= inverse_accuracy (1 + z).
constexpr double inverse_accuracy = 1e-9;
// The pieces meet at z = 10: catalogues below take the first piece alone, which needs no
// transcendental function (but the volume's cube root).
constexpr double split_redshift = 10.0;
const double split_m = 1.0 - 1.0 / std::sqrt(1.0 + split_redshift);
constexpr double fitted_redshift_margin = 1.5;

bool log_high_piece(quantity which) { return which != quantity::luminosity; }

// The first piece over one chunk: m = s w(s), z = m (2 - m) / (1 - m)^2.
__attribute__((target_clones("avx512f", "avx2", "default")))
void first_piece(const piecewise_polynomial& low, bool volume, const double* x, double* z) {
  int cell[precise_chunk];
  double t[precise_chunk], s[precise_chunk], w[precise_chunk];
  for (int i = 0; i < precise_chunk; ++i) s[i] = x[i];
  if (volume) {  // the cube root as exp(ln(x) / 3), in loops that vectorise
    chunk::natural_log(s);
    for (int i = 0; i < precise_chunk; ++i) s[i] /= 3.0;
    chunk::natural_exp(s);
  }
  for (int i = 0; i < precise_chunk; ++i) low.place(s[i], cell[i], t[i]);
  low.at_each(cell, t, w, precise_chunk);
  for (int i = 0; i < precise_chunk; ++i) {
    const double m = s[i] * w[i];
    const double u = 1.0 - m;
    z[i] = x[i] >= 0.0 ? m * (2.0 - m) / (u * u) : nan_value;
  }
}

}  // namespace

inverse_fits::inverse_fits(std::shared_ptr<const background> b, transverse_form form)
    : background_(std::move(b)), form_(form) {}

double inverse_fits::forward(quantity which, double m) const {
  const background& b = *background_;
  const double u = 1.0 - m;
  switch (which) {
    case quantity::lookback_time: return m * b.lookback_mean()(u);
    case quantity::comoving: return m * b.distance_mean()(u);
    case quantity::luminosity:
      return chunk::transverse_of(form_, b.omega_k(), m * b.distance_mean()(u)) / (u * u);
    default:  // comoving_volume
      return chunk::volume_of(form_, b.omega_k(), m * b.distance_mean()(u));
  }
}

void inverse_fits::make(quantity which, pair& p) const {
  // A margin beyond the largest redshift, so that the values of the forward call at
  // largest_inverse_redshift itself fall inside the fits, whatever their last bits.
  const double lowest_u = 1.0 / std::sqrt(1.0 + fitted_redshift_margin * largest_inverse_redshift);
  const double widest = 1.0 - lowest_u;
  // m at x: the root of forward(m) = x, increasing in m, by bisection with false-position
  // steps (Illinois), until the bracket holds no double between its ends.
  auto m_at = [&](double x) {
    double lo = 0.0, hi = widest, f_lo = -x, f_hi = forward(which, hi) - x;
    int side = 0;
    for (int i = 0; i < root_steps; ++i) {
      double m = (f_hi - f_lo) != 0.0 ? lo - f_lo * (hi - lo) / (f_hi - f_lo) : 0.5 * (lo + hi);
      if (!(m > lo && m < hi)) m = 0.5 * (lo + hi);
      if (!(m > lo && m < hi)) break;  // lo and hi are neighbours: no step moves them
      const double f = forward(which, m) - x;
      if (f > 0.0) {
        hi = m, f_hi = f;
        if (side == -1) f_lo *= 0.5;
        side = -1;
      } else {
        lo = m, f_lo = f;
        if (side == 1) f_hi *= 0.5;
        side = 1;
      }
      if (hi - lo <= 4e-17 * hi || f == 0.0) return m;
    }
    return 0.5 * (lo + hi);
  };
  const bool volume = which == quantity::comoving_volume;
  p.split = forward(which, split_m);
  const double split_s = volume ? std::cbrt(p.split) : p.split;
  p.low = piecewise_polynomial::fit(
      [&](double s) { return m_at(volume ? s * s * s : s) / s; }, 0.0, split_s, fit_tolerance,
      max_fit_cells);
  if (log_high_piece(which)) {
    if (which == quantity::lookback_time) {
      // x_end - x is the age: fitted in ln(age) from the age's own fit, without the
      // cancellation of x_end - x.
      const background& b = *background_;
      auto age_at = [&](double u) {
        return b.age_ratio()(u) * u * u * u * u / b.radiation_scale(u);
      };
      p.end = b.age_today();
      p.high_lower = std::log(age_at(lowest_u));
      p.high_upper = std::log(age_at(1.0 - split_m));
      auto u_at_log_age = [&](double w) {
        const double age = std::exp(w);
        double lo = lowest_u, hi = 1.0 - split_m;
        for (int i = 0; i < root_steps && hi - lo > root_resolution * hi; ++i) {
          const double mid = 0.5 * (lo + hi);
          (age_at(mid) > age ? hi : lo) = mid;
        }
        return std::log(0.5 * (lo + hi));
      };
      p.high = piecewise_polynomial::fit(u_at_log_age, p.high_lower, p.high_upper,
                                         fit_tolerance, max_fit_cells);
    } else {
      p.end = forward(which, 1.0 - std::sqrt(background_->earliest_scale_factor()));
      p.high_lower = std::log(p.end - forward(which, widest));
      p.high_upper = std::log(p.end - p.split);
      p.high = piecewise_polynomial::fit(
          [&](double w) { return std::log(1.0 - m_at(p.end - std::exp(w))); }, p.high_lower,
          p.high_upper, fit_tolerance, max_fit_cells);
    }
  } else {
    // The luminosity distance grows without bound: fitted up to z = infinity (v = 0), where
    // u / v = sqrt(S_k(horizon)). u is found as the root of v(u) = u / sqrt(S_k(chi(u))) = v
    // itself, increasing from 0 and close to linear (1 - m would lose the digits of a small
    // u), by bisection with false-position steps (Illinois).
    const background& b = *background_;
    auto v_of_u = [&](double u) {
      return u / std::sqrt(chunk::transverse_of(form_, b.omega_k(),
                                                (1.0 - u) * b.distance_mean()(u)));
    };
    const double split_u = 1.0 - split_m, v_split = v_of_u(split_u);
    auto u_at = [&](double v) {
      double lo = 0.0, hi = split_u, f_lo = -v, f_hi = v_split - v;
      int side = 0;
      for (int i = 0; i < root_steps; ++i) {
        double u = lo - f_lo * (hi - lo) / (f_hi - f_lo);
        if (!(u > lo && u < hi)) u = 0.5 * (lo + hi);
        const double f = v_of_u(u) - v;
        if (f > 0.0) {
          hi = u, f_hi = f;
          if (side == -1) f_lo *= 0.5;
          side = -1;
        } else {
          lo = u, f_lo = f;
          if (side == 1) f_hi *= 0.5;
          side = 1;
        }
        if (hi - lo <= 4e-17 * hi || f == 0.0) return u;
      }
      return 0.5 * (lo + hi);
    };
    const double at_infinity = std::sqrt(chunk::transverse_of(form_, b.omega_k(), b.horizon()));
    p.high_lower = 0.0;
    p.high_upper = 1.0 / std::sqrt(p.split);
    p.high = piecewise_polynomial::fit(
        [&](double v) { return v > 0.0 ? u_at(v) / v : at_infinity; },
        p.high_lower, p.high_upper, fit_tolerance, max_fit_cells);
  }
}

const inverse_fits::pair& inverse_fits::fits_of(quantity which) const {
  pair& p = which == quantity::luminosity      ? luminosity_
            : which == quantity::lookback_time ? lookback_
            : which == quantity::comoving      ? comoving_
                                               : volume_;
  std::call_once(p.once, [&] { make(which, p); });
  return p;
}

void inverse_fits::redshifts(quantity which, const double* x, double* z) const {
  const background& b = *background_;
  if (which == quantity::comoving && b.cosmological_constant_only()) {
    // chi -> m = 1 - u = chi v(chi) -> z = 1/u^2 - 1 = m (2 - m) / u^2, which keeps the
    // relative precision of z down to 0 and gives exactly 0 there.
    const piecewise_polynomial& v = b.inverse();
    const double horizon = b.horizon();
    int cell[precise_chunk];
    double t[precise_chunk], w[precise_chunk];
    for (int i = 0; i < precise_chunk; ++i) v.place(x[i], cell[i], t[i]);
    v.at_each(cell, t, w, precise_chunk);
    for (int i = 0; i < precise_chunk; ++i) {
      const double m = x[i] * w[i];
      const double u = 1.0 - m;
      z[i] = x[i] >= 0.0 && x[i] < horizon ? m * (2.0 - m) / (u * u) : nan_value;
    }
    return;
  }
  const pair& p = fits_of(which);
  const bool volume = which == quantity::comoving_volume;
  // First piece for every element, in loops without branches; the elements beyond the
  // split are then redone with the second piece.
  first_piece(p.low, volume, x, z);
  int beyond = 0;
  for (int i = 0; i < precise_chunk; ++i) beyond += !(x[i] <= p.split);
  if (beyond == 0) return;
  for (int i = 0; i < precise_chunk; ++i) {
    const double xi = x[i];
    if (xi <= p.split) continue;
    double u = 0.0, variable = 0.0;
    if (log_high_piece(which)) {
      variable = std::log(p.end - xi);
      u = std::exp(p.high(variable));
    } else {
      variable = 1.0 / std::sqrt(xi);
      u = variable * p.high(variable);
    }
    // z up to (beyond) largest_inverse_redshift; any finite luminosity distance
    const bool inside = log_high_piece(which) ? variable >= p.high_lower : variable > 0.0;
    z[i] = inside ? 1.0 / (u * u) - 1.0 : nan_value;
  }
  if (which == quantity::lookback_time) refine_lookback(x, z, p.split);
}

// Newton steps on the forward kernel itself, dz = (t - t(z)) (1 + z) E(z), for the
// redshifts beyond the split: there the age's fit, which the second piece inverts, and the
// lookback time's own fit differ by more than a small dt / dz allows.
void inverse_fits::refine_lookback(const double* x, double* z, double split) const {
  const background& b = *background_;
  // E at the fit's redshifts serves every step: it changes by less than the steps' own
  // relative size, which the next step squares away.
  double t[precise_chunk], e[precise_chunk];
  chunk::expansion(b, z, e);
  for (int step = 0; step < lookback_newton_steps; ++step) {
    chunk::lookback(b, z, t);
    for (int i = 0; i < precise_chunk; ++i) {
      const double next = z[i] + (x[i] - t[i]) * (1.0 + z[i]) * e[i];
      if (x[i] > split && next >= 0.0) z[i] = next;  // NaN stays NaN
    }
  }
  report_lookback_rounding(x, z, e, split);
}

void inverse_fits::report_lookback_rounding(const double* x, const double* z, const double* e,
                                            double lowest) const {
  const background& b = *background_;
  // One rounding of t moves z by eps t E(z) (1 + z): where that exceeds the bound, no
  // inverse can hold it, and it is said once per model.
  double worst = 0.0, at = 0.0;
  for (int i = 0; i < precise_chunk; ++i) {
    const double reached = std::numeric_limits<double>::epsilon() * x[i] * e[i];
    if (x[i] > lowest && reached > worst) worst = reached, at = z[i];
  }
  if (worst > inverse_accuracy && !warned_lookback_.exchange(true)) {
    std::ostringstream line;
    line.precision(3);
    line << "WARNING in fentracosmology: the redshift at a lookback time holds to " << worst
         << " (1 + z) only at z = " << at << " (Omega_m " << b.omega_m() << ", Omega_k "
         << b.omega_k() << ", Omega_gamma " << b.parameters().omega_gamma
         << "): one rounding of the lookback time moves the redshift that far there";
    fentra_report(line.str());
  }
}

}  // namespace fentra
