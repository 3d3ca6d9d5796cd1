#ifndef FENTRA_COSMOLOGY_QUANTITIES_INVERSE_NEWTON_H
#define FENTRA_COSMOLOGY_QUANTITIES_INVERSE_NEWTON_H

#include "cosmology/model/model.h"
#include "cosmology/precise/chunks.h"
#include "cosmology/quantities/quantity.h"

// The inverses without fits, for a new model and a few thousand values: per value, Newton
// steps in m = 1 - u (u = 1/sqrt(1 + z)) on the forward series (background's
// distance_integrated, lookback_integrated) with the integrand as slope. A table of the
// quantity at fixed nodes of m, made per call, gives each value its bracket (the two nodes
// around it) and its start (the cubic Hermite interpolant of m in the value there), from
// which two steps reach the rounding; a step that leaves the bracket takes the bracket's
// secant or its midpoint. Each value's redshift depends on the value alone, not on the
// call's other values. Values beyond the largest redshift of the search
// (largest_inverse_redshift, or the bounce) take the fitted inverse (inverse_fits.h),
// made then: luminosity distances to z = infinity. In a closed model whose luminosity
// distance reaches a maximum (S_k falls faster past the half-way point than 1 + z grows),
// the search runs from today to that maximum: each value takes the smallest redshift with
// it, and values above the maximum give NaN. A flat model's volume, 4 pi chi^3 / 3, is
// turned into its distance first, whose search is then made: no cube roots in the steps.
namespace fentra {

class newton_inverse {
 public:
  // which: comoving, luminosity, lookback_time or comoving_volume.
  newton_inverse(const model& m, quantity which);

  // Redshifts of one chunk of values in Hubble units; NaN for values the model does not
  // reach, 0 at 0.
  void redshifts(const double* x, double* z) const;
  // Whether the quantity reaches a maximum before the search's largest redshift (and the
  // search ends there).
  bool peaked() const { return peaked_; }

 private:
  static constexpr int intervals = 128;  // of the table

  // The quantity and its slope in m at n values of m in [0, widest_].
  void values(const double* m, double* f, double* slope, int n) const;
  int interval_of(double x) const;  // j with x_[j] <= x < x_[j + 1]
  void report_rounding(const double* x, const double* z, int found, const int* order) const;
  double start_of(int j, double x) const;
  void tabulate();  // the table's nodes over [0, widest_]
  // m of the quantity's maximum, where its slope turns from positive at lo to not positive
  // at hi.
  double maximum_between(double lo, double hi) const;

  const model& model_;
  quantity which_;  // the quantity searched: the comoving distance for a flat model's volume
  bool volume_as_distance_ = false;  // values are volumes, searched as chi = cbrt(3 V / 4 pi)
  double widest_ = 0.0;  // m of the search's largest redshift
  bool peaked_ = false;   // the search ends at the quantity's maximum
  // The nodes' m, the quantity there, the table's variable (the quantity, or cbrt(V)) and
  // the slope of the variable in m.
  double m_[intervals + 1], value_[intervals + 1], x_[intervals + 1], slope_[intervals + 1];
  double curvature_[intervals];  // |f''| / (2 f') on each interval, bounded from above
  // Each interval's width in the table's variable and dm / dt at its ends (t its fraction).
  double width_[intervals], end_slopes_[intervals][2];
};

}  // namespace fentra

#endif
