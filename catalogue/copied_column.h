#ifndef FENTRA_CATALOGUE_COPIED_COLUMN_H
#define FENTRA_CATALOGUE_COPIED_COLUMN_H

#include <mpi.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/column_type.h"
#include "catalogue/options.h"

// An input column carried into the output unchanged: one-dimensional numbers (integers of
// 1 to 8 bytes, float32, float64) or fixed-length strings, read in its own type. read is
// collective for HDF5 input, as column_source's.
class copied_column {
 public:
  virtual ~copied_column() = default;
  virtual const std::string& name() const = 0;
  virtual column_type type() const = 0;
  virtual std::int64_t rows() const = 0;
  // Rows [first, first + count) into out (count * type().size bytes).
  virtual outcome read(std::int64_t first, std::int64_t count, void* out) = 0;
};

// The columns to copy: those named, or when none are named and copy_all_by_default (FITS
// output), every input column that can be copied and whose name no computed column takes
// (for HDF5 input: the datasets at the root). A named column
// that is missing, of a kind that cannot be copied, of another length, or that clashes
// with a computed column is a failure. Collective.
outcome open_copied_columns(const catalogue_options& options,
                            const std::vector<std::string>& computed_names, std::int64_t rows,
                            bool copy_all_by_default, MPI_Comm comm,
                            std::vector<std::unique_ptr<copied_column>>& columns);

#endif
