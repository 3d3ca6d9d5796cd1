#ifndef FENTRA_COSMOLOGY_QUANTITIES_INVERSE_FITS_H
#define FENTRA_COSMOLOGY_QUANTITIES_INVERSE_FITS_H

#include <atomic>
#include <memory>
#include <mutex>

#include "cosmology/model/background.h"
#include "cosmology/model/model.h"
#include "cosmology/numerics/piecewise_polynomial.h"
#include "cosmology/quantities/quantity.h"

// The fitted inverses of a model, made on first use and safe under threads. The comoving
// distance of the cosmological constant models takes the background's inverse over the
// whole horizon. The comoving distance of other models (with radiation u falls as the
// square root of the distance left to the horizon, which no polynomial follows), the
// luminosity distance, lookback time and comoving volume x (Hubble units) take two fits
// each of m = 1 - u
// (u = 1/sqrt(1 + z)) split at z = 10:
//   below, m / s as a function of s = x (cbrt(x) for the volume), smooth down to x = 0;
//   above, u / v as a function of v = 1 / sqrt(x) (luminosity: every finite distance, up
//   to z = infinity), or ln u as a function of ln(x_end - x) (comoving, lookback time,
//   volume: their values at z = infinity are finite), for z up to largest_inverse_redshift;
//   the lookback time's second piece is refined by Newton steps on its forward kernel.
namespace fentra {

constexpr double largest_inverse_redshift = 1e5;

class inverse_fits {
 public:
  inverse_fits(std::shared_ptr<const background> b, transverse_form form);
  static const inverse_fits& of(const model& m) { return m.inverses(); }

  // Redshifts of one chunk of values of `which` (comoving, luminosity, lookback_time,
  // comoving_volume) in Hubble units.
  void redshifts(quantity which, const double* x, double* z) const;

  // Says once per model (for both inverses) where one rounding of a lookback time moves
  // its redshift by more than the inverses' bound: x the chunk's times in Hubble times, z
  // their redshifts, e = E(z); values with x <= lowest are not looked at.
  void report_lookback_rounding(const double* x, const double* z, const double* e,
                                double lowest) const;

 private:
  struct pair {
    std::once_flag once;
    piecewise_polynomial low, high;
    double split = 0.0;  // x at the split
    double end = 0.0;    // x at z = infinity (bounded quantities)
    double high_lower = 0.0, high_upper = 0.0;  // the high fit's range of its variable
  };
  const pair& fits_of(quantity which) const;
  void make(quantity which, pair& p) const;
  double forward(quantity which, double m) const;  // x at m = 1 - u
  // Newton steps on the forward kernel for the lookback times beyond the split; warns
  // once where one rounding of the time alone misses the bound.
  void refine_lookback(const double* x, double* z, double split) const;

  std::shared_ptr<const background> background_;
  transverse_form form_;
  mutable pair comoving_, luminosity_, lookback_, volume_;
  mutable std::atomic<bool> warned_lookback_{false};
};

}  // namespace fentra

#endif
