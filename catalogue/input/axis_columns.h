#ifndef FENTRA_CATALOGUE_INPUT_AXIS_COLUMNS_H
#define FENTRA_CATALOGUE_INPUT_AXIS_COLUMNS_H

#include <mpi.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/input/column_source.h"
#include "catalogue/job/options.h"

// Input columns that give two or three numbers per row (RA, Dec; x, y, z; vx, vy, vz):
// one column per axis, or one vector column holding them all (an (N, 3) dataset, a FITS
// column 3D), read block by block into one array per axis. Collective.
class axis_columns {
 public:
  // names: one per axis, or one for all of them. Nothing is opened for no names.
  static outcome open(const catalogue_options& options, const std::vector<std::string>& names,
                      std::size_t axes, MPI_Comm comm, axis_columns& columns);

  bool empty() const { return columns_.empty(); }
  std::int64_t rows() const;

  // Every column has `rows` rows; else a failure that names the one that has not, and
  // `reference` that has.
  outcome check_rows(std::int64_t rows, const std::string& reference) const;

  // The columns opened: one per axis, or one vector column.
  std::size_t column_count() const { return columns_.size(); }

  // Rows [first, first + count) into axis[a][0 .. count-1] for every axis a. Each rank's
  // outcome is its own (the caller agrees); on a failure, failed_column (when given) is
  // the index among the opened columns of the first that failed.
  outcome read(std::int64_t first, std::int64_t count, std::vector<double>* axis,
               std::size_t* failed_column = nullptr);

 private:
  std::size_t axes_ = 0;
  std::vector<std::string> names_;
  std::vector<std::unique_ptr<column_source>> columns_;
  std::vector<double> interleaved_;  // a vector column's rows, before they are split
};

#endif
