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
// A value stops once its step moves z by less than this times (1 + z), far inside the
// inverses' bound of 1e-9 (1 + z): Newton's next step would be below the rounding.
constexpr double step_tolerance = 1e-12;
// Bisections alone halve the bracket: 64 of them reach a double's resolution in m.
constexpr int most_steps = 100;

// z at m = 1 - u: m (2 - m) / u^2, exact to its rounding down to z = 0.
double redshift_of(double m) {
  const double u = 1.0 - m;
  return m * (2.0 - m) / (u * u);
}

// The forward value and its derivative in m at a chunk of redshifts.
void forward(const model& md, quantity which, const double* z, double* f, double* slope) {
  const background& b = md.shape();
  double e[precise_chunk], chi[precise_chunk];
  chunk::expansion(b, z, e);
  if (which == quantity::lookback_time)
    chunk::lookback_integrated(b, z, f);
  else
    chunk::line_of_sight_integrated(b, z, chi);
  double s[precise_chunk];
  if (which == quantity::luminosity || which == quantity::comoving_volume) {
    std::copy(chi, chi + precise_chunk, s);
    chunk::transverse(md.form(), md.omega_k(), s);
  }
  if (which == quantity::comoving_volume) chunk::volume(md.form(), md.omega_k(), chi, f);
  const double omega_k = md.omega_k();
  for (int i = 0; i < precise_chunk; ++i) {
    const double zp1 = 1.0 + z[i];
    const double dm_to_dz = 2.0 * zp1 * std::sqrt(zp1);  // dz/dm = 2 / u^3
    double dz = 0.0;
    switch (which) {
      case quantity::comoving: f[i] = chi[i]; dz = 1.0 / e[i]; break;
      case quantity::lookback_time: dz = 1.0 / (zp1 * e[i]); break;
      case quantity::luminosity: {
        // d S_k / d chi = sqrt(1 + Omega_k S_k^2), up to the closed models' half-way point
        const double cosine = std::sqrt(std::max(0.0, 1.0 + omega_k * s[i] * s[i]));
        f[i] = s[i] * zp1;
        dz = s[i] + zp1 * cosine / e[i];
        break;
      }
      default: dz = four_pi * s[i] * s[i] / e[i]; break;  // comoving_volume
    }
    slope[i] = dz * dm_to_dz;
  }
}

// A matter-only model's m at the value: the start, from the value alone.
double start_of(quantity which, double x) {
  switch (which) {
    case quantity::comoving: return 0.5 * x;  // chi = 2 m
    case quantity::lookback_time: return 1.0 - std::cbrt(std::max(0.0, 1.0 - 1.5 * x));
    case quantity::luminosity: return x > 0.0 ? 1.0 - (std::sqrt(1.0 + 2.0 * x) - 1.0) / x : 0.0;
    default: return 0.5 * std::cbrt(3.0 * x / four_pi);  // comoving_volume
  }
}

}  // namespace

void redshifts_by_newton(const model& md, quantity which, const double* x, double* z) {
  const double widest = 1.0 - 1.0 / std::sqrt(1.0 + largest_inverse_redshift);
  double m[precise_chunk], lo[precise_chunk], hi[precise_chunk];
  double g_lo[precise_chunk], g_hi[precise_chunk];  // the bracket's residuals
  double f[precise_chunk], slope[precise_chunk];
  int active[precise_chunk];
  // The value at the widest m, above which no redshift in range is found.
  std::fill(z, z + precise_chunk, redshift_of(widest));
  forward(md, which, z, f, slope);
  const double largest = f[0];
  int left = 0;
  for (int i = 0; i < precise_chunk; ++i) {
    active[i] = x[i] > 0.0 && x[i] <= largest;
    lo[i] = 0.0, hi[i] = widest;
    g_lo[i] = -x[i], g_hi[i] = largest - x[i];
    m[i] = active[i] ? std::min(std::max(start_of(which, x[i]), 0.0), widest) : 0.0;
    left += active[i];
  }
  for (int step = 0; step < most_steps && left > 0; ++step) {
    for (int i = 0; i < precise_chunk; ++i) z[i] = redshift_of(m[i]);
    forward(md, which, z, f, slope);
    for (int i = 0; i < precise_chunk; ++i) {
      if (!active[i]) continue;
      const double g = f[i] - x[i];
      if (g == 0.0) {  // m is the root itself
        active[i] = 0;
        --left;
        continue;
      }
      if (g > 0.0)
        hi[i] = m[i], g_hi[i] = g;
      else
        lo[i] = m[i], g_lo[i] = g;
      // dz / (1 + z) = 2 dm / u: a Newton step below the tolerance is the last one, taken
      // even where rounding puts it on the bracket's end.
      const double newton = m[i] - g / slope[i];
      if (2.0 * std::fabs(newton - m[i]) <= step_tolerance * (1.0 - m[i])) {
        m[i] = std::min(std::max(newton, lo[i]), hi[i]);
        active[i] = 0;
        --left;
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
      if (!(next > lo[i] && next < hi[i])) {
        active[i] = 0;
        --left;
      }
    }
  }
  for (int i = 0; i < precise_chunk; ++i)
    z[i] = x[i] == 0.0 ? 0.0 : (x[i] > 0.0 && x[i] <= largest ? redshift_of(m[i]) : nan_value);
}

}  // namespace fentra
