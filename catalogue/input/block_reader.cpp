#include "catalogue/input/block_reader.h"

#include <climits>

#include "catalogue/input/fits_column_reader.h"
#include "catalogue/input/hdf5_column_reader.h"
#include "catalogue/input/input_format.h"
#include "catalogue/job/idle_wait.h"

outcome open_input_column(const catalogue_options& options, const std::string& name,
                          MPI_Comm comm, std::unique_ptr<column_source>& column, int width) {
  input_format format = input_format::hdf5;
  const outcome detected = detect_input_format(options.input, comm, format);
  if (!detected.ok()) return detected;
  if (format == input_format::hdf5 && option_given(options, "--hdu"))
    return outcome::usage("--hdu: " + options.input + " is an HDF5 file, not a FITS file");
  const outcome opened =
      format == input_format::hdf5
          ? hdf5_column_reader::open(options.input, name, comm, column, width)
          : fits_column_reader::open(options.input, options.hdu, name, column, width);
  return agree(opened, comm);
}

outcome block_reader::open(const catalogue_options& options, MPI_Comm comm,
                           block_reader& reader) {
  reader.comm_ = comm;
  outcome result = outcome::success();
  if (options.from_positions.empty()) {
    result = open_input_column(options, options.column, comm, reader.redshifts_);
    if (!result.ok()) return result;
    reader.rows_ = reader.redshifts_->rows();
    result = axis_columns::open(options, options.positions, 2, comm, reader.sky_);
    if (result.ok()) result = reader.sky_.check_rows(reader.rows_, options.column);
    return result;
  }
  result = axis_columns::open(options, options.from_positions, 3, comm, reader.cartesian_);
  if (!result.ok()) return result;
  reader.rows_ = reader.cartesian_.rows();
  result = reader.cartesian_.check_rows(reader.rows_, options.from_positions[0]);
  if (result.ok()) result = axis_columns::open(options, options.velocities, 3, comm, reader.velocities_);
  if (result.ok()) result = reader.velocities_.check_rows(reader.rows_, options.from_positions[0]);
  return result;
}

void block_reader::size_buffers(block_buffers& b, std::size_t rows) const {
  b.copied.resize(copied_.size());
  for (std::size_t c = 0; c < copied_.size(); ++c)
    b.copied[c].resize(rows * copied_[c]->type().row_bytes());
  if (!velocities_.empty())
    for (std::vector<double>& v : b.velocity) v.resize(rows);
}

outcome block_reader::read(block_buffers& b) {
  // The reads are independent; the ranks meet in the reduction after them. The failure
  // reported is that of the first column (in reading order) that failed on any rank, so
  // that damaged data names the same column at every rank count.
  outcome result = outcome::success();
  int failed_column = INT_MAX;
  int column = 0;
  auto keep = [&](const outcome& read) {
    if (!read.ok() && result.ok()) {
      result = read;
      failed_column = column;
    }
    ++column;
  };
  if (redshifts_) keep(redshifts_->read(b.rows.first, b.rows.count, b.redshifts.data()));
  // A group of axis columns counts as many columns as it opened, the failing one named.
  auto keep_axes = [&](axis_columns& axes, std::vector<double>* out) {
    if (axes.empty()) return;
    std::size_t failed_axis = 0;
    const int group = column;
    keep(axes.read(b.rows.first, b.rows.count, out, &failed_axis));
    if (failed_column == group) failed_column = group + static_cast<int>(failed_axis);
    column = group + static_cast<int>(axes.column_count());
  };
  keep_axes(sky_, b.sky);
  keep_axes(cartesian_, b.cartesian);
  keep_axes(velocities_, b.velocity);
  for (std::size_t i = 0; i < copied_.size(); ++i)
    keep(copied_[i]->read(b.rows.first, b.rows.count, b.copied[i].data()));
  const int first_failed = lowest_over_ranks(failed_column, comm_);
  if (first_failed == INT_MAX) return outcome::success();
  return agree(failed_column == first_failed ? result : outcome::success(), comm_);
}
