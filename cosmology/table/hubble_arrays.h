#ifndef FENTRA_COSMOLOGY_HUBBLE_ARRAYS_H
#define FENTRA_COSMOLOGY_HUBBLE_ARRAYS_H

#include <cstddef>

#include "cosmology/cosmology.h"

// The expansion rate on plain memory of the calling process: cosmology::hubble(a) at the
// scale factor a = 1 / (1 + z) of each of n redshifts, in km/s/Mpc for h = 1; NaN for
// redshifts that are NaN, infinite or at most -1. No attribute and no MPI call, so not
// collective; out may be the input. The attribute form composes its steps from the
// framework's element-wise arithmetic (a^3 through pow), so an element may differ from it
// in the last bits.
void hubble_rates(const cosmology& model, const double* z, double* out, std::size_t n);

#endif
