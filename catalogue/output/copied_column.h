#ifndef FENTRA_CATALOGUE_OUTPUT_COPIED_COLUMN_H
#define FENTRA_CATALOGUE_OUTPUT_COPIED_COLUMN_H

#include <mpi.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/job/options.h"
#include "catalogue/output/column_type.h"

// An input column carried into the output unchanged: numbers (integers of 1 to 8 bytes,
// float32, float64), one per row or k per row (an (N, k) dataset, a FITS column of repeat
// k), or fixed-length strings, read in its own type, with its units. read is collective for
// HDF5 input, as column_source's.
class copied_column {
 public:
  virtual ~copied_column() = default;
  virtual const std::string& name() const = 0;  // as the input names it
  virtual column_type type() const = 0;
  virtual std::int64_t rows() const = 0;
  // Its units in the tool's notation (an HDF5 `units` attribute; a FITS TUNIT rewritten),
  // "" for none; and for FITS input the TUNIT as it is.
  virtual std::string units() const = 0;
  virtual std::string fits_units() const { return ""; }
  // Rows [first, first + count) into out (count * type().row_bytes() bytes).
  virtual outcome read(std::int64_t first, std::int64_t count, void* out) = 0;
};

// The name a carried column (by its input name) takes in the output.
using carried_naming = std::function<std::string(const std::string& input_name)>;

// The columns to copy: those named (HDF5 datasets by their path inside the file), or when
// none are named and copy_all_by_default (FITS output), every input column that can be
// copied and whose output name no computed column takes (for HDF5 input: the datasets at
// the root). A named column that is missing, of a kind that cannot be copied, of another
// length, or whose output name a computed column takes is a failure. Collective.
outcome open_copied_columns(const catalogue_options& options,
                            const std::vector<std::string>& computed_names,
                            const carried_naming& output_name, std::int64_t rows,
                            bool copy_all_by_default, MPI_Comm comm,
                            std::vector<std::unique_ptr<copied_column>>& columns);

#endif
