#ifndef FENTRA_COSMOLOGY_HUBBLE_CONSTANT_H
#define FENTRA_COSMOLOGY_HUBBLE_CONSTANT_H

#include <cmath>
#include <string>

#include "framework/report.h"

// Distances in Mpc are distances in h^-1 Mpc divided by h, so h must then be finite and
// above 0; distances in h^-1 Mpc do not read it. A problem is reported in one line, as the
// other checks of parameters report theirs: "ERROR in <operation>:h must be finite and
// positive for distances in Mpc; <results> set to NaN". Returns whether the operation can
// compute.
inline bool usable_hubble_constant(double h, int h_units, const char* operation,
                                   const char* results) {
  if (h_units != 0 || (std::isfinite(h) && h > 0.0)) return true;
  fentra_report(std::string("ERROR in ") + operation +
                ":h must be finite and positive for distances in Mpc; " + results +
                " set to NaN");
  return false;
}

#endif
