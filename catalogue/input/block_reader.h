#ifndef FENTRA_CATALOGUE_INPUT_BLOCK_READER_H
#define FENTRA_CATALOGUE_INPUT_BLOCK_READER_H

#include <mpi.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/conversion/block_buffers.h"
#include "catalogue/input/axis_columns.h"
#include "catalogue/input/column_source.h"
#include "catalogue/job/options.h"
#include "catalogue/output/copied_column.h"

// Opens a float column of the input by name (HDF5 dataset path or FITS column name), of
// `width` numbers per row. Collective.
outcome open_input_column(const catalogue_options& options, const std::string& name,
                          MPI_Comm comm, std::unique_ptr<column_source>& column, int width = 1);

// The input columns of a run: the redshifts, or the positions they come from (and their
// velocities), and the sky positions; read block by block into a block's buffers.
// Collective.
class block_reader {
 public:
  static outcome open(const catalogue_options& options, MPI_Comm comm, block_reader& reader);

  // Rows of the input; the same in every column read.
  std::int64_t rows() const { return rows_; }

  // The column whose valid range the table method needs (the redshifts).
  column_source& redshift_column() { return *redshifts_; }

  // Columns carried into the output as they are, read with the others into b.copied, and
  // the names the output gives them.
  void carry(std::vector<std::unique_ptr<copied_column>> columns,
             std::vector<std::string> output_names) {
    copied_ = std::move(columns);
    carried_names_ = std::move(output_names);
  }
  const std::vector<std::unique_ptr<copied_column>>& carried() const { return copied_; }
  const std::vector<std::string>& carried_names() const { return carried_names_; }

  // Sizes b.copied for up to `rows` rows.
  void size_buffers(block_buffers& b, std::size_t rows) const;

  // Rows b.rows of every input column into b.
  outcome read(block_buffers& b);

 private:
  MPI_Comm comm_ = MPI_COMM_NULL;
  std::int64_t rows_ = 0;
  std::unique_ptr<column_source> redshifts_;
  axis_columns sky_;         // RA, Dec
  axis_columns cartesian_;   // x, y, z
  axis_columns velocities_;  // vx, vy, vz
  std::vector<std::unique_ptr<copied_column>> copied_;
  std::vector<std::string> carried_names_;
};

#endif
