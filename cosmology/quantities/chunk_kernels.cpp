#include "cosmology/quantities/chunk_kernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cosmology/model/constants.h"
#include "cosmology/numerics/vector_elementary.h"

namespace fentra {
namespace chunk {
namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
// (sinh y - y) / y^3 and (y - sin y) / y^3 by their series below this y (error < 1e-17).
constexpr double series_limit = 1.0;
constexpr int series_terms = 10;

// sum_k (+-y^2)^k / (2k + 3)!: (sinh y - y) / y^3 with sign 1, (y - sin y) / y^3 with -1.
__attribute__((always_inline)) inline double odd_remainder_series(double y, double sign) {
  const double y2 = sign * y * y;
  double term = 1.0 / 6.0, sum = term;
  for (int k = 1; k < series_terms; ++k) {
    term *= y2 / ((2.0 * k + 2.0) * (2.0 * k + 3.0));
    sum += term;
  }
  return sum;
}

// Places 1 - u = z / (s (s + 1)), s = sqrt(1 + z), so that the mean-times-(1 - u) forms keep
// their relative precision down to z = 0 and are exactly 0 there; writes 1 - u to m.
// Returns how many redshifts the fit does not cover.
// Inlined, so that the vector clones of the callers vectorise its loop for their own
// instruction sets.
__attribute__((always_inline)) inline int place_mean(const piecewise_polynomial& mean, double earliest, const double* z, double* m,
               int* cell, double* t) {
  int others = 0;
  for (int i = 0; i < precise_chunk; ++i) {
    const double s = std::sqrt(1.0 + z[i]);
    const double inverse = 1.0 / (s * (s + 1.0));
    m[i] = z[i] * inverse;
    mean.place((s + 1.0) * inverse, cell[i], t[i]);
    others += !(z[i] >= 0.0 && 1.0 / (1.0 + z[i]) > earliest);
  }
  return others;
}

// place_mean, also placing u = 1 / sqrt(1 + z) in a second fit over [0, 1] and writing u.
__attribute__((always_inline)) inline int place_mean_and_u(
    const piecewise_polynomial& mean, const piecewise_polynomial& other, double earliest,
    const double* z, double* m, double* u, int* cell, double* t, int* other_cell,
    double* other_t) {
  int others = 0;
  for (int i = 0; i < precise_chunk; ++i) {
    const double s = std::sqrt(1.0 + z[i]);
    const double inverse = 1.0 / (s * (s + 1.0));
    m[i] = z[i] * inverse;
    u[i] = (s + 1.0) * inverse;
    mean.place(u[i], cell[i], t[i]);
    other.place(u[i], other_cell[i], other_t[i]);
    others += !(z[i] >= 0.0 && 1.0 / (1.0 + z[i]) > earliest);
  }
  return others;
}

inline bool reachable_blueshift(const background& b, double z) {
  return z > -1.0 && z < 0.0 && 1.0 / (1.0 + z) < b.latest_scale_factor();
}

bool covered(const background& b, double z) {
  return z >= 0.0 && 1.0 / (1.0 + z) > b.earliest_scale_factor();
}

// Places u = 1 / sqrt(1 + z) in a fit over [0, 1]; writes a and u.
__attribute__((always_inline)) inline void place_u(const piecewise_polynomial& fit, const double* z, double* a, double* u, int* cell,
             double* t) {
  for (int i = 0; i < precise_chunk; ++i) a[i] = 1.0 / (1.0 + z[i]);
  for (int i = 0; i < precise_chunk; ++i) {
    u[i] = std::sqrt(a[i]);
    fit.place(u[i], cell[i], t[i]);
  }
}

bool in_past(double z) { return z >= 0.0 && z < infinity; }

}  // namespace

__attribute__((target_clones("avx512f", "avx2", "default")))
void line_of_sight(const background& b, const double* z, double* chi) {
  const piecewise_polynomial& mean = b.distance_mean();
  int cell[precise_chunk];
  double t[precise_chunk], q[precise_chunk];
  const int others = place_mean(mean, b.earliest_scale_factor(), z, chi, cell, t);
  mean.at_each(cell, t, q, precise_chunk);
  for (int i = 0; i < precise_chunk; ++i) chi[i] *= q[i];
  if (others == 0) return;
  for (int i = 0; i < precise_chunk; ++i) {
    if (covered(b, z[i])) continue;
    chi[i] = reachable_blueshift(b, z[i]) ? b.distance_beyond_today(z[i]) : nan_value;
  }
}

__attribute__((target_clones("avx512f", "avx2", "default")))
void lookback(const background& b, const double* z, double* time) {
  const piecewise_polynomial& mean = b.lookback_mean();
  int cell[precise_chunk];
  double t[precise_chunk], q[precise_chunk];
  const int others = place_mean(mean, b.earliest_scale_factor(), z, time, cell, t);
  mean.at_each(cell, t, q, precise_chunk);
  for (int i = 0; i < precise_chunk; ++i) time[i] *= q[i];
  if (others == 0) return;
  for (int i = 0; i < precise_chunk; ++i) {
    if (covered(b, z[i])) continue;
    time[i] = reachable_blueshift(b, z[i]) ? b.lookback_beyond_today(z[i]) : nan_value;
  }
}

namespace {

// m = 1 - u = z / (s (s + 1)), s = sqrt(1 + z), of the redshifts with z >= 0 and
// reaching(z) (formed as place_mean forms it, exact to rounding down to z = 0), 0 for the
// others (set afterwards); returns how many others there are. Without branches, so that
// it vectorises (square roots and quotients are rounded alike in every lane).
template <class Reaching>
__attribute__((always_inline)) inline int gaps_of(const double* z, double* m, Reaching reaching) {
  int others = 0;
  for (int i = 0; i < precise_chunk; ++i) {
    const double s = std::sqrt(1.0 + z[i]);
    const double gap = z[i] * (1.0 / (s * (s + 1.0)));
    const bool inside = (z[i] >= 0.0) & reaching(z[i]);
    m[i] = inside ? gap : 0.0;
    others += !inside;
  }
  return others;
}

// gaps_of the redshifts the series cover (covered()). Without a bounce (earliest = 0),
// 1 / (1 + z) > 0 holds exactly when 1 + z is finite, that is z < infinity: the same
// decision without its quotient.
__attribute__((target_clones("avx512f", "avx2", "default")))
int covered_m(const background& b, const double* z, double* m) {
  const double earliest = b.earliest_scale_factor();
  if (earliest == 0.0) return gaps_of(z, m, [](double x) { return x < infinity; });
  return gaps_of(z, m, [earliest](double x) { return 1.0 / (1.0 + x) > earliest; });
}

}  // namespace

void line_of_sight_integrated(const background& b, const double* z, double* chi, int rows) {
  double m[precise_chunk];
  const int others = covered_m(b, z, m);
  b.distance_integrated(m, chi, rows);
  std::fill(chi + rows, chi + precise_chunk, 0.0);
  if (others == 0) return;
  for (int i = 0; i < precise_chunk; ++i) {
    if (covered(b, z[i])) continue;
    chi[i] = reachable_blueshift(b, z[i]) ? b.distance_beyond_today(z[i]) : nan_value;
  }
}

void lookback_integrated(const background& b, const double* z, double* time, int rows) {
  double m[precise_chunk];
  const int others = covered_m(b, z, m);
  b.lookback_integrated(m, time, rows);
  std::fill(time + rows, time + precise_chunk, 0.0);
  if (others == 0) return;
  for (int i = 0; i < precise_chunk; ++i) {
    if (covered(b, z[i])) continue;
    time[i] = reachable_blueshift(b, z[i]) ? b.lookback_beyond_today(z[i]) : nan_value;
  }
}

void age_integrated(const background& b, const double* z, double* time) {
  if (b.bounced()) {
    for (int i = 0; i < precise_chunk; ++i) time[i] = nan_value;
    return;
  }
  double u[precise_chunk];
  for (int i = 0; i < precise_chunk; ++i) u[i] = in_past(z[i]) ? 1.0 / std::sqrt(1.0 + z[i]) : 1.0;
  b.age_integrated(u, time, precise_chunk);
  for (int i = 0; i < precise_chunk; ++i) {
    if (in_past(z[i])) continue;
    time[i] = reachable_blueshift(b, z[i]) ? b.age_today() - b.lookback_beyond_today(z[i])
                                           : nan_value;
  }
}

__attribute__((target_clones("avx512f", "avx2", "default")))
void age(const background& b, const double* z, double* time) {
  if (b.bounced()) {
    for (int i = 0; i < precise_chunk; ++i) time[i] = nan_value;
    return;
  }
  const piecewise_polynomial& ratio = b.age_ratio();
  int cell[precise_chunk];
  double t[precise_chunk], a[precise_chunk], u[precise_chunk];
  place_u(ratio, z, a, u, cell, t);
  ratio.at_each(cell, t, time, precise_chunk);
  for (int i = 0; i < precise_chunk; ++i) time[i] *= a[i] * a[i] / b.radiation_scale(u[i]);
  const double misses_below = b.age_misses_below();
  int missing = 0;
  for (int i = 0; i < precise_chunk; ++i) missing += u[i] < misses_below;
  if (missing > 0) b.report_age_beyond();
  for (int i = 0; i < precise_chunk; ++i) {
    if (in_past(z[i])) continue;
    time[i] = reachable_blueshift(b, z[i]) ? b.age_today() - b.lookback_beyond_today(z[i])
                                           : nan_value;
  }
}

__attribute__((target_clones("avx512f", "avx2", "default")))
void expansion(const background& b, const double* z, double* e) {
  double a[precise_chunk];
  if (!b.cosmological_constant_only() && !b.bounced()) {
    // E = (E u^k) s^k, s = sqrt(1 + z) = 1 / u.
    const piecewise_polynomial& scaled = b.scaled_expansion();
    const bool radiation = b.expansion_power() == 4;
    int cell[precise_chunk];
    double t[precise_chunk], s[precise_chunk];
    for (int i = 0; i < precise_chunk; ++i) {
      s[i] = std::sqrt(1.0 + z[i]);
      scaled.place(1.0 / s[i], cell[i], t[i]);
    }
    scaled.at_each(cell, t, e, precise_chunk);
    if (radiation)
      for (int i = 0; i < precise_chunk; ++i) e[i] *= (1.0 + z[i]) * (1.0 + z[i]);
    else
      for (int i = 0; i < precise_chunk; ++i) e[i] *= (1.0 + z[i]) * s[i];
    int others = 0;
    for (int i = 0; i < precise_chunk; ++i) others += !in_past(z[i]);
    if (others == 0) return;
    for (int i = 0; i < precise_chunk; ++i) {
      if (in_past(z[i])) continue;
      e[i] = reachable_blueshift(b, z[i]) ? b.expansion(1.0 / (1.0 + z[i])) : nan_value;
    }
    return;
  }
  // Past redshifts after the earliest scale factor, blueshifts before the latest, decided
  // without branches.
  const double earliest = b.earliest_scale_factor(), latest = b.latest_scale_factor();
  auto reached = [earliest, latest](double zi, double ai) {
    const bool past = (zi >= 0.0) & (zi < infinity);
    const bool blueshift = (zi > -1.0) & (zi < 0.0);
    return (past & (ai > earliest)) | (blueshift & (ai < latest));
  };
  if (b.cosmological_constant_only()) {
    // One pass, with the coefficients held here: a store to e could alias the model's,
    // which would keep the loop from vectorising.
    const double omega_m = b.parameters().omega_m, omega_k = b.omega_k();
    const double omega_de = b.parameters().omega_de;
    for (int i = 0; i < precise_chunk; ++i) {
      const double zi = z[i], ai = 1.0 / (1.0 + zi);
      const double ei =
          std::sqrt(background::constant_cubic(omega_m, omega_k, omega_de, ai) / (ai * ai * ai));
      e[i] = reached(zi, ai) ? ei : nan_value;
    }
    return;
  }
  const piecewise_polynomial& ratio = b.expansion_ratio();
  int cell[precise_chunk];
  double t[precise_chunk], u[precise_chunk];
  place_u(ratio, z, a, u, cell, t);
  ratio.at_each(cell, t, e, precise_chunk);
  for (int i = 0; i < precise_chunk; ++i) e[i] *= b.radiation_scale(u[i]) / (a[i] * a[i]);
  for (int i = 0; i < precise_chunk; ++i)
    if (!in_past(z[i])) e[i] = b.expansion(a[i]);
  for (int i = 0; i < precise_chunk; ++i) e[i] = reached(z[i], a[i]) ? e[i] : nan_value;
}

__attribute__((target_clones("avx512f", "avx2", "default")))
void growth_over_scale(const background& b, const double* z, double* d, double* a) {
  const piecewise_polynomial& table = b.growth_over_a();
  int cell[precise_chunk];
  double t[precise_chunk];
  for (int i = 0; i < precise_chunk; ++i) a[i] = 1.0 / (1.0 + z[i]);
  for (int i = 0; i < precise_chunk; ++i) table.place(std::sqrt(a[i]), cell[i], t[i]);
  table.at_each(cell, t, d, precise_chunk);
  for (int i = 0; i < precise_chunk; ++i) {
    if (in_past(z[i])) continue;
    d[i] = reachable_blueshift(b, z[i]) ? b.growth_over_a_beyond_today(z[i]) : nan_value;
  }
}

__attribute__((target_clones("avx512f", "avx2", "default")))
void growth_a(const background& b, const double* z, double* d, double* a) {
  growth_over_scale(b, z, d, a);
  if (b.cosmological_constant_only()) {
    for (int i = 0; i < precise_chunk; ++i) d[i] = a[i] * d[i];
  } else {
    for (int i = 0; i < precise_chunk; ++i) d[i] = b.growth_scale(a[i]) * d[i];
  }
}

__attribute__((target_clones("avx512f", "avx2", "default")))
void growth_rate(const background& b, const double* z, double* f) {
  if (b.cosmological_constant_only()) {
    double a[precise_chunk];
    growth_over_scale(b, z, f, a);
    for (int i = 0; i < precise_chunk; ++i) f[i] = b.growth_rate(a[i], f[i]);
    return;
  }
  const piecewise_polynomial& fit = b.growth_rate_fit();
  int cell[precise_chunk];
  double t[precise_chunk], a[precise_chunk], u[precise_chunk];
  place_u(fit, z, a, u, cell, t);
  fit.at_each(cell, t, f, precise_chunk);
  for (int i = 0; i < precise_chunk; ++i) f[i] *= a[i] / b.growth_scale(a[i]);
  for (int i = 0; i < precise_chunk; ++i) {
    if (in_past(z[i])) continue;
    f[i] = reachable_blueshift(b, z[i]) ? b.growth_rate_beyond_today(z[i]) : nan_value;
  }
}

namespace {

// ln D or f (rate) of each redshift by growth_integrated: ln a = -log1p(z), precise as
// z -> 0, for the past and the blueshifts the model reaches; NaN for the others.
void growth_state_integrated(const background& b, const double* z, double* out, bool rate) {
  double x[precise_chunk], log_growth[precise_chunk], f[precise_chunk];
  bool reached[precise_chunk];
  for (int i = 0; i < precise_chunk; ++i) {
    reached[i] = in_past(z[i]) || reachable_blueshift(b, z[i]);
    x[i] = reached[i] ? -std::log1p(z[i]) : 0.0;
  }
  b.growth_integrated_each(x, precise_chunk, log_growth, f);
  for (int i = 0; i < precise_chunk; ++i)
    out[i] = reached[i] ? (rate ? f[i] : log_growth[i]) : nan_value;
}

}  // namespace

void growth_a_integrated(const background& b, const double* z, double* d) {
  if (b.cosmological_constant_only()) {
    double a[precise_chunk];
    growth_a(b, z, d, a);
    return;
  }
  growth_state_integrated(b, z, d, false);
  natural_exp(d);
}

void growth_rate_integrated(const background& b, const double* z, double* f) {
  if (b.cosmological_constant_only()) {
    growth_rate(b, z, f);
    return;
  }
  growth_state_integrated(b, z, f, true);
}

__attribute__((target_clones("avx512f", "avx2", "default")))
void differential_volume(const background& b, transverse_form form, double omega_k,
                         const double* z, double* v) {
  if (b.cosmological_constant_only() || b.bounced()) {
    double e[precise_chunk];
    line_of_sight(b, z, v);
    transverse(form, omega_k, v);
    expansion(b, z, e);
    for (int i = 0; i < precise_chunk; ++i) v[i] = v[i] * v[i] / e[i];
    return;
  }
  // chi and 1 / E from one placement of u: 1 / E = (1 / (E u^k)) u^k.
  const piecewise_polynomial& mean = b.distance_mean();
  const piecewise_polynomial& inverse_e = b.scaled_inverse_expansion();
  const bool radiation = b.expansion_power() == 4;
  int cell[precise_chunk], other_cell[precise_chunk];
  double t[precise_chunk], other_t[precise_chunk], u[precise_chunk], q[precise_chunk],
      w[precise_chunk];
  const int others = place_mean_and_u(mean, inverse_e, b.earliest_scale_factor(), z, v, u, cell,
                                      t, other_cell, other_t);
  mean.at_each(cell, t, q, precise_chunk);
  inverse_e.at_each(other_cell, other_t, w, precise_chunk);
  for (int i = 0; i < precise_chunk; ++i) v[i] *= q[i];
  transverse(form, omega_k, v);
  for (int i = 0; i < precise_chunk; ++i) {
    const double u2 = u[i] * u[i];
    const double power = radiation ? u2 * u2 : u2 * u[i];
    v[i] = v[i] * v[i] * (w[i] * power);
  }
  if (others == 0) return;
  for (int i = 0; i < precise_chunk; ++i) {
    if (covered(b, z[i])) continue;
    if (!reachable_blueshift(b, z[i])) {
      v[i] = nan_value;
      continue;
    }
    const double d = transverse_of(form, omega_k, b.distance_beyond_today(z[i]));
    v[i] = d * d / b.expansion(1.0 / (1.0 + z[i]));
  }
}

__attribute__((target_clones("avx512f", "avx2", "default")))
void transverse(transverse_form form, double omega_k, double* d) {
  const double k = std::sqrt(std::fabs(omega_k));  // inverse curvature length, c/H0 = 1
  if (form == transverse_form::sine)
    for (int i = 0; i < precise_chunk; ++i) d[i] = std::sin(k * d[i]) / k;
  if (form == transverse_form::hyperbolic_sine)
    for (int i = 0; i < precise_chunk; ++i) d[i] = std::sinh(k * d[i]) / k;
}

__attribute__((always_inline)) inline double volume_of_chi(transverse_form form, double omega_k,
                                                           double chi) {
  // 4 pi integral_0^chi S_k^2 = 8 pi chi^3 r(2 k chi), r(y) = (sinh y - y) / y^3 (open),
  // (y - sin y) / y^3 (closed), 1/6 (flat).
  const double k = std::sqrt(std::fabs(omega_k));
  double r = 1.0 / 6.0;
  if (form != transverse_form::flat) {
    const double y = 2.0 * k * chi;
    const double sign = form == transverse_form::hyperbolic_sine ? 1.0 : -1.0;
    if (std::fabs(y) < series_limit)
      r = odd_remainder_series(y, sign);
    else
      r = sign > 0.0 ? (std::sinh(y) - y) / (y * y * y) : (y - std::sin(y)) / (y * y * y);
  }
  return 8.0 * pi * chi * chi * chi * r;
}

__attribute__((target_clones("avx512f", "avx2", "default")))
void volume(transverse_form form, double omega_k, const double* chi, double* v) {
  for (int i = 0; i < precise_chunk; ++i) v[i] = volume_of_chi(form, omega_k, chi[i]);
}

double volume_of(transverse_form form, double omega_k, double chi) {
  return volume_of_chi(form, omega_k, chi);
}

__attribute__((target_clones("avx512f", "avx2", "default")))
void natural_log(double* x, int count) {
  constexpr double smallest_normal = std::numeric_limits<double>::min();
  double y[precise_chunk];
  int others = 0;
  for (int i = 0; i < count; ++i) {
    y[i] = vector_elementary::log_normal(x[i]);
    others += !(x[i] >= smallest_normal && x[i] < infinity);
  }
  if (others != 0)
    for (int i = 0; i < count; ++i)
      if (!(x[i] >= smallest_normal && x[i] < infinity))
        y[i] = x[i] == 0.0 ? -infinity : std::log(x[i]);  // std::log's -inf, without its
                                                            // division by zero
  std::copy(y, y + count, x);
}

__attribute__((target_clones("avx512f", "avx2", "default")))
void natural_exp(double* x) {
  constexpr double largest_argument = 700.0;
  double y[precise_chunk];
  int others = 0;
  for (int i = 0; i < precise_chunk; ++i) {
    y[i] = vector_elementary::exp_moderate(x[i]);
    others += !(std::fabs(x[i]) < largest_argument);
  }
  if (others != 0)
    for (int i = 0; i < precise_chunk; ++i)
      if (!(std::fabs(x[i]) < largest_argument)) y[i] = std::exp(x[i]);
  for (int i = 0; i < precise_chunk; ++i) x[i] = y[i];
}

double transverse_of(transverse_form form, double omega_k, double chi) {
  const double k = std::sqrt(std::fabs(omega_k));
  if (form == transverse_form::sine) return std::sin(k * chi) / k;
  if (form == transverse_form::hyperbolic_sine) return std::sinh(k * chi) / k;
  return chi;
}

double transverse_slope_of(transverse_form form, double omega_k, double chi) {
  const double k = std::sqrt(std::fabs(omega_k));
  if (form == transverse_form::sine) return std::cos(k * chi);
  if (form == transverse_form::hyperbolic_sine) return std::cosh(k * chi);
  return 1.0;
}

}  // namespace chunk
}  // namespace fentra
