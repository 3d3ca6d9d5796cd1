#ifndef FENTRA_CATALOGUE_FUSED_DISTANCES_H
#define FENTRA_CATALOGUE_FUSED_DISTANCES_H

#include <cstddef>

#include "cosmology/cosmology.h"

// Every distance quantity of a row from one line-of-sight distance chi (in Hubble lengths)
// per row: the library's precise forms evaluate chi once per call, so asking for the
// comoving, transverse, angular-diameter and luminosity distances one after the other would
// evaluate it four times. chi comes from the library itself; the forms applied to it are
// the same operations in the same order as the library's, so each result has the bits the
// quantity has alone. The constructor probes that on a table of redshifts and disables the
// fused path (available() false) if any bit differs, so that a change of the library's
// forms can only cost speed, never change a result.
class fused_distances {
 public:
  fused_distances(const cosmology& model, bool h_units);

  bool available() const { return available_; }

  // chi in Hubble lengths for z[0 .. n-1]; NaN where the library gives NaN.
  void line_of_sight(const double* z, double* chi, std::size_t n) const;

  // The distance of the library's distance_type (0 to 3) from z and its chi.
  void distance(int distance_type, const double* z, const double* chi, double* out,
                std::size_t n) const;

 private:
  enum class form { flat, sine, hyperbolic_sine };

  bool agrees_with_library() const;

  cosmology model_;
  cosmology unit_length_model_;  // h chosen so that distances in Mpc come out in Hubble lengths
  bool h_units_;
  double factor_;     // Hubble lengths -> the chosen units
  double curvature_;  // sqrt(|Omega_k|), the inverse curvature length in Hubble lengths
  form form_ = form::flat;
  bool available_ = false;
};

#endif
