/*
 * Accumulates c / (a^2 H) over equal steps in a; distances are differences of two lookups.
 */
#include "cosmology/distance_table.h"

distance_table::distance_table(const cosmology& model, double a_min, double a_max)
    : a_min_(a_min), step_((a_max - a_min) / (size - 1)) {
  const double l = 300000.0 * step_;
  entries_[0] = 0.5 * l / (a_min * a_min * model.hubble(a_min) + 0.01);
  double midpoint = a_min + step_ / 2;
  for (int i = 1; i < size; ++i) {
    // Entry i adds the cell between nodes i - 1 and i, sampled at its centre.
    entries_[i] = entries_[i - 1] + l / (midpoint * midpoint * model.hubble(midpoint));
    midpoint += step_;
  }
}
