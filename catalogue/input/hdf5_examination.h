#ifndef FENTRA_CATALOGUE_INPUT_HDF5_EXAMINATION_H
#define FENTRA_CATALOGUE_INPUT_HDF5_EXAMINATION_H

#include <cstdint>
#include <string>

#include "catalogue/input/hdf5_handle.h"
#include "catalogue/job/outcome.h"

// A damaged HDF5 file must fail the same way on every rank. Through the MPI-IO driver some
// damage fails one rank inside a collective step of the open (the superblock read on rank 0
// and broadcast) while the others wait in it for ever, so the tool first opens the file
// through the default driver on rank 0 alone, with everything it will read, and shares that
// verdict before any collective open.

// The file opened read-only through the default driver, without a file lock (as the MPI-IO
// driver takes none); invalid when HDF5 cannot open it.
hdf5_handle serial_hdf5_file(const std::string& path);

// Whether the stored rows of a dataset of `rows` rows ((N) or (N, k)) are what its layout
// says the file holds: compact data of the full size, and contiguous or chunked data inside
// the file's allocated space. HDF5 checks neither on every path: a short compact buffer is
// read past its end, and a collective read over several ranks reads past the allocated end
// (a base address that is not the superblock's, which HDF5 takes for a moved superblock and
// shortens the end by as much, would be refused at one rank count and read at another).
// `file` must be opened through the default driver (the MPI-IO driver does not tell the
// end); a file that cannot be asked passes, and HDF5's reads decide.
outcome check_stored_rows(hid_t file, hid_t dataset, const std::string& label,
                          std::int64_t rows);

#endif
