#ifndef FENTRA_CATALOGUE_FUSED_DISTANCES_H
#define FENTRA_CATALOGUE_FUSED_DISTANCES_H

#include <cstddef>

#include "catalogue/quantity.h"
#include "cosmology/model/model.h"

// The distance quantities of a row (comoving, comoving_over_1pz, transverse_comoving,
// angular_diameter, luminosity) from one line-of-sight distance chi and one transverse
// distance S_k(chi) per row: the core's kernels evaluate chi once per call, so asking for
// several of them one after the other would evaluate it once each. chi and S_k come from
// the core's own chunk steps; the factors applied to them are the same operations in the
// same order as the core's kernels, so each result has the bits the quantity has alone.
// The constructor probes that against the kernels on a table of redshifts and disables
// the fused path (available() false) if any bit differs, so that a change of the core's
// forms can only cost speed, never change a result.
class fused_distances {
 public:
  fused_distances(const fentra::model& model, fentra::units length_units);

  // Whether q is one of the fused distances.
  static bool fuses(quantity q);
  // Whether q is formed from S_k(chi) rather than chi.
  static bool transverse(quantity q);

  bool available() const { return available_; }

  // chi in Hubble lengths for z[0 .. n-1].
  void line_of_sight(const double* z, double* chi, std::size_t n) const;
  // S_k(chi) in Hubble lengths (chi itself for the flat form; s may be chi).
  void transverse_of(const double* chi, double* s, std::size_t n) const;
  bool curved() const { return model_.form() != fentra::transverse_form::flat; }

  // A fused quantity from z and its distance d: chi, or S_k(chi) where transverse(q).
  void distance(quantity q, const double* z, const double* d, double* out,
                std::size_t n) const;

 private:
  bool agrees_with_kernels() const;

  const fentra::model& model_;
  fentra::units length_units_;
  double length_;  // Hubble lengths -> the chosen units, as the kernels take it
  bool available_ = false;
};

#endif
