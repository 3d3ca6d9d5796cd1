#ifndef FENTRA_COSMOLOGY_QUANTITIES_INVERSE_NEWTON_H
#define FENTRA_COSMOLOGY_QUANTITIES_INVERSE_NEWTON_H

#include "cosmology/model/model.h"
#include "cosmology/quantities/quantity.h"

// The inverses without fits: per value, Newton steps in m = 1 - u (u = 1/sqrt(1 + z)) on
// the forward kernels' series, kept inside a bracket that shrinks with every step
// (the secant of its ends, or bisection, where a step leaves it). Each value starts from a guess of its own value
// alone (that of a matter-only model) and stops on its own step, so its bits do not depend
// on the call's other values. For a new model and a few thousand values: no inverse fit
// is made. Redshifts up to largest_inverse_redshift (inverse_fits.h); NaN beyond.
namespace fentra {

// Redshifts of one chunk of values of `which` (comoving, luminosity, lookback_time,
// comoving_volume) in Hubble units.
void redshifts_by_newton(const model& m, quantity which, const double* x, double* z);

}  // namespace fentra

#endif
