#ifndef FENTRA_CATALOGUE_INPUT_HDF5_COLUMN_READER_H
#define FENTRA_CATALOGUE_INPUT_HDF5_COLUMN_READER_H

#include <mpi.h>

#include <memory>
#include <string>

#include "catalogue/input/column_source.h"
#include "catalogue/input/hdf5_handle.h"

// A one-dimensional IEEE float32 or float64 dataset (either byte order, any layout or
// filter HDF5 reads) of an HDF5 file, or an (N, width) one, opened read-only through MPI-IO;
// independent reads (storage never written reads as its fill values).
class hdf5_column_reader : public column_source {
 public:
  // Opens file and dataset, checks type, shape and that the stored rows are what the file
  // holds: first on rank 0 alone through the default driver (its verdict shared), then
  // collectively. Collective over comm.
  static outcome open(const std::string& path, const std::string& dataset, MPI_Comm comm,
                      std::unique_ptr<column_source>& reader, int width = 1);

  std::int64_t rows() const override { return rows_; }
  int width() const override { return width_; }
  outcome read(std::int64_t first, std::int64_t count, double* values) override;

 private:
  hdf5_column_reader() = default;

  std::string label_;  // "file:dataset", for messages
  hdf5_handle file_;
  hdf5_handle dataset_;
  hdf5_handle transfer_;
  std::int64_t rows_ = 0;
  int width_ = 1;
};

#endif
