#ifndef FENTRA_CATALOGUE_CONVERSION_BLOCK_CONVERSION_H
#define FENTRA_CATALOGUE_CONVERSION_BLOCK_CONVERSION_H

#include <vector>

#include "catalogue/conversion/block_buffers.h"
#include "catalogue/conversion/quantities.h"
#include "catalogue/job/options.h"
#include "catalogue/output/column_type.h"

// The computed output columns of a run, in output order: redshift, ra, dec for positions
// in (then redshift_observed and line_of_sight_velocity for velocities); then the
// quantities; then x, y, z for positions out (or one (N, 3) column). Before renaming.
std::vector<output_column> computed_output_columns(const catalogue_options& options);

// Rows [first, end) of a block.
struct row_span {
  int first;
  int end;
};

// The conversion of one block, in two steps: convert_in_memory computes every column that
// comes from plain memory (it makes no MPI call, so it runs on threads of its own while
// the block before is written, each thread on its own part of the rows), then
// convert_through_attributes the quantities that need the library's attributes (on the
// thread that makes the MPI calls).
class block_conversion {
 public:
  // parts: how many threads share a block's in-memory conversion.
  block_conversion(const catalogue_options& options, quantity_converter& converter, int parts);

  int parts() const { return parts_; }

  std::vector<output_column> computed_columns() const;  // computed_output_columns

  // Sizes the buffers of a block for up to `rows` rows.
  void size_buffers(block_buffers& b, std::size_t rows) const;

  // Part `part` of parts() of the in-memory conversion; then merge_parts once all are done.
  void convert_in_memory(block_buffers& b, int part, int parts) const;
  void merge_parts(block_buffers& b) const;
  void convert_through_attributes(block_buffers& b);

  // The computed columns of a converted block in their output types, in output order.
  std::vector<const void*> computed_values(const block_buffers& b) const;

  // Whether computed column `column` is final after convert_in_memory (else it comes from
  // convert_through_attributes).
  bool computed_in_memory(std::size_t column) const;

  // The rows that part `part` of `parts` of the in-memory conversion converts.
  static row_span part_of(const block_buffers& b, int part, int parts);

 private:
  void build_tables() const;
  void convert_slice(block_buffers& b, int first, int count,
                     block_buffers::part_findings& found) const;
  void finish_quantity(block_buffers& b, std::size_t q, const std::vector<int>& invalid_rows,
                       row_span rows) const;
  void narrow_column(block_buffers& b, std::size_t column, const double* values, int first,
                     int end) const;
  void observe(block_buffers& b, row_span rows) const;
  std::vector<const double*> computed_doubles(const block_buffers& b) const;

  const catalogue_options& options_;
  quantity_converter& converter_;
  bool positions_out_;
  bool positions_in_;
  bool velocities_;
  int parts_;
  std::vector<output_column> columns_;  // computed_output_columns
  std::size_t leading_;                 // computed columns before the quantities
  // The quantities converted from plain memory, as indices of options_.quantities; and
  // what one pass of the kernel computes for a slice: those, then the comoving distance
  // for positions out.
  std::vector<std::size_t> in_memory_;
  std::vector<quantity> row_quantities_;
};

#endif
