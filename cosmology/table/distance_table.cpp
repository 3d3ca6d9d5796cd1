#include "cosmology/table/distance_table.h"

#include <cmath>

#include "cosmology/model/constants.h"

distance_table::distance_table(const cosmology& model, double a_min, double a_max)
    : a_min_(a_min), step_((a_max - a_min) / (size - 1)) {
  const double l = fentra::table_speed_of_light * step_;
  // The offset cancels in every difference, so any finite value serves. For a scale factor
  // below about 1e-162 (a redshift above about 1e162) a_min^2 underflows to 0 while H(a_min)
  // overflows, and their product is NaN; the offset is then 0, which keeps every other entry
  // and every distance finite.
  const double offset = 0.5 * l / (a_min * a_min * model.hubble(a_min) + 0.01);
  entries_[0] = std::isfinite(offset) ? offset : 0.0;
  double midpoint = a_min + step_ / 2;
  for (int i = 1; i < size; ++i) {
    entries_[i] = entries_[i - 1] + l / (midpoint * midpoint * model.hubble(midpoint));
    midpoint += step_;
  }
}
