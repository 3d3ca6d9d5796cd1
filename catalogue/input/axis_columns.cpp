#include "catalogue/input/axis_columns.h"

#include "catalogue/input/block_reader.h"

outcome axis_columns::open(const catalogue_options& options,
                           const std::vector<std::string>& names, std::size_t axes,
                           MPI_Comm comm, axis_columns& columns) {
  columns.axes_ = axes;
  columns.names_ = names;
  columns.columns_.clear();
  const int width = names.size() == 1 ? static_cast<int>(axes) : 1;
  for (const std::string& name : names) {
    columns.columns_.emplace_back();
    const outcome opened = open_input_column(options, name, comm, columns.columns_.back(), width);
    if (!opened.ok()) return opened;
  }
  return outcome::success();
}

std::int64_t axis_columns::rows() const { return columns_.empty() ? 0 : columns_[0]->rows(); }

outcome axis_columns::check_rows(std::int64_t rows, const std::string& reference) const {
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i]->rows() != rows)
      return outcome::failure("column " + names_[i] + " has " +
                              std::to_string(columns_[i]->rows()) + " rows, " + reference +
                              " has " + std::to_string(rows));
  return outcome::success();
}

outcome axis_columns::read(std::int64_t first, std::int64_t count, std::vector<double>* axis,
                           std::size_t* failed_column) {
  if (columns_.size() == axes_) {
    outcome result = outcome::success();
    for (std::size_t a = 0; a < axes_; ++a) {
      // Every column is read even after a failure, as block_reader reads every group; the
      // first failing one is named.
      const outcome read = columns_[a]->read(first, count, axis[a].data());
      if (result.ok() && !read.ok()) {
        result = read;
        if (failed_column) *failed_column = a;
      }
    }
    return result;
  }
  const std::size_t n = static_cast<std::size_t>(count > 0 ? count : 0);
  if (interleaved_.size() < n * axes_) interleaved_.resize(n * axes_);
  const outcome read = columns_.at(0)->read(first, count, interleaved_.data());
  if (!read.ok() && failed_column) *failed_column = 0;
  for (std::size_t a = 0; a < axes_; ++a) {
    double* out = axis[a].data();
    for (std::size_t i = 0; i < n; ++i) out[i] = interleaved_[i * axes_ + a];
  }
  return read;
}
