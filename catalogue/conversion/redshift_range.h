#ifndef FENTRA_CATALOGUE_CONVERSION_REDSHIFT_RANGE_H
#define FENTRA_CATALOGUE_CONVERSION_REDSHIFT_RANGE_H

#include <mpi.h>

#include <vector>

#include "catalogue/conversion/block_plan.h"
#include "catalogue/input/column_source.h"

// The lowest and highest valid redshift of the whole column, by one pass over every rank's
// blocks; empty when the column has no valid redshift. Collective over comm.
outcome valid_redshift_range(column_source& column, const block_plan& plan, MPI_Comm comm,
                             std::vector<double>& range);

#endif
