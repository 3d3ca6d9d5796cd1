#ifndef FENTRA_CATALOGUE_INPUT_INPUT_FORMAT_H
#define FENTRA_CATALOGUE_INPUT_INPUT_FORMAT_H

#include <mpi.h>

#include <string>

#include "catalogue/job/outcome.h"

enum class input_format { hdf5, fits };

// Tells an HDF5 file from a FITS file by its first bytes, on rank 0 of comm, and gives the
// answer (or why the file cannot be read) to every rank. Collective.
outcome detect_input_format(const std::string& path, MPI_Comm comm, input_format& format);

#endif
