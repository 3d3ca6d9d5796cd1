#ifndef FENTRA_COSMOLOGY_TABLE_ARRAYS_H
#define FENTRA_COSMOLOGY_TABLE_ARRAYS_H

#include <cstddef>

#include "cosmology/cosmology.h"

// The table forms on plain memory: n values in, n results out, no attribute. Element by
// element they give what the attribute forms give for the same elements laid out in any
// way; n is not bounded by the 2^31 - 1 elements of one attribute.

// As redshift_to_distance, for the parts of all ranks of FENTRA_COMM together: collective
// (one reduction), since the table covers the valid redshifts of every rank's part. out
// must not overlap z.
void table_distances(const cosmology& model, const double* z, double* out, std::size_t n,
                     int distance_type, int h_units);

// As redshift_to_growth; not collective (the table does not depend on the data). out must
// not overlap z.
void table_growth(const cosmology& model, const double* z, double* out, std::size_t n);

#endif
