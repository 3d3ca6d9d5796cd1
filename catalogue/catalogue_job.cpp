#include "catalogue/catalogue_job.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "catalogue/block_plan.h"
#include "catalogue/fits_column_reader.h"
#include "catalogue/hdf5_column_reader.h"
#include "catalogue/hdf5_output.h"
#include "catalogue/input_format.h"
#include "catalogue/model_check.h"
#include "catalogue/progress.h"
#include "catalogue/quantities.h"
#include "catalogue/redshift_range.h"
#include "catalogue/staged_output.h"

namespace {

int rank_in(MPI_Comm comm) {
  int rank = 0;
  MPI_Comm_rank(comm, &rank);
  return rank;
}

int size_of(MPI_Comm comm) {
  int size = 0;
  MPI_Comm_size(comm, &size);
  return size;
}

outcome open_column(const catalogue_options& options, MPI_Comm comm,
                    std::unique_ptr<column_source>& column) {
  input_format format = input_format::hdf5;
  const outcome detected = detect_input_format(options.input, comm, format);
  if (!detected.ok()) return detected;
  const outcome opened =
      format == input_format::hdf5
          ? hdf5_column_reader::open(options.input, options.column, comm, column)
          : fits_column_reader::open(options.input, options.hdu, options.column, column);
  return agree(opened, comm);
}

std::string absolute_path(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string text(resolved);
  std::free(resolved);
  return text;
}

std::vector<output_dataset> datasets_for(const catalogue_options& options) {
  std::vector<output_dataset> datasets;
  for (quantity q : options.quantities) datasets.push_back({name_of(q), units_of(q, options.h_units)});
  return datasets;
}

// What the output records of the run that made it.
outcome describe_run(hdf5_output& output, const catalogue_options& options,
                     const quantity_converter& converter) {
  const cosmology& model = converter.model();
  const outcome written[] = {
      output.set_root_attribute("omega_m", model.omega_matter),
      output.set_root_attribute("omega_lambda", model.omega_lambda),
      output.set_root_attribute("h", model.h),
      output.set_root_attribute("curvature_sign", std::int64_t(model.curvature_sign)),
      output.set_root_attribute("method", std::string(method_name(options.method))),
      output.set_root_attribute("speed_of_light", converter.speed_of_light()),
      output.set_root_attribute(
          "growth_normalisation",
          std::string(options.normalisation == growth_normalisation::today ? "today" : "a")),
      output.set_root_attribute("library_version", std::string(FENTRA_VERSION_STRING)),
      output.set_root_attribute("input_file", absolute_path(options.input)),
      output.set_root_attribute("input_column", options.column)};
  for (const outcome& o : written)
    if (!o.ok()) return o;
  return outcome::success();
}

// Rows of one library attribute. Quantities that need attributes convert a step's block in
// slices of this many rows: work arrays this small are reused from the heap and stay in
// cache, where arrays of a whole block would be fresh pages at every call.
constexpr int slice_rows = 1 << 16;

// The quantities for rows [0, count) of a block: those that convert from plain memory in
// one call each, the others slice by slice; then NaN in every quantity at the invalid rows.
void convert_block(const catalogue_options& options, quantity_converter& converter,
                   const double* redshifts, int count, const std::vector<int>& invalid_rows,
                   std::vector<std::vector<double>>& values) {
  std::vector<std::size_t> sliced;
  for (std::size_t q = 0; q < options.quantities.size(); ++q) {
    if (converter.converts_rows(options.quantities[q]))
      converter.convert_rows(options.quantities[q], redshifts, static_cast<std::size_t>(count),
                             values[q].data());
    else
      sliced.push_back(q);
  }
  for (int first = 0; !sliced.empty() && first < count; first += slice_rows) {
    const int rows = std::min(slice_rows, count - first);
    Attribute slice = converter.block_of(redshifts + first, rows);
    for (const std::size_t q : sliced)
      converter.convert(options.quantities[q], slice, redshifts + first, rows,
                        values[q].data() + first);
  }
  for (std::vector<double>& quantity_values : values)
    for (const int row : invalid_rows) quantity_values[row] = NAN;
}

// Reads, converts and writes every step of the plan; counts this rank's invalid rows.
outcome convert_all_blocks(column_source& column, const block_plan& plan,
                           const catalogue_options& options, quantity_converter& converter,
                           hdf5_output& output, progress_display& progress, MPI_Comm comm,
                           std::int64_t& invalid) {
  const int rank = rank_in(comm);
  const std::size_t buffer_rows =
      static_cast<std::size_t>(std::min(plan.block_rows(), plan.rows_of(rank).count));
  std::vector<double> redshifts(buffer_rows);
  std::vector<std::vector<double>> values(options.quantities.size(),
                                          std::vector<double>(buffer_rows));
  std::vector<int> invalid_rows;  // of the current block; kept for its capacity
  for (std::int64_t step = 0; step < plan.steps(); ++step) {
    const row_range block = plan.block_of(rank, step);
    outcome step_outcome = agree(column.read(block.first, block.count, redshifts.data()), comm);
    if (!step_outcome.ok()) return step_outcome;
    const int count = static_cast<int>(block.count);  // the plan keeps blocks below INT_MAX
    invalid_rows.clear();
    for (int i = 0; i < count; ++i)
      if (!valid_redshift(redshifts[i])) invalid_rows.push_back(i);
    invalid += static_cast<std::int64_t>(invalid_rows.size());
    convert_block(options, converter, redshifts.data(), count, invalid_rows, values);
    for (std::size_t q = 0; q < options.quantities.size(); ++q) {
      const outcome written = output.write(q, block.first, block.count, values[q].data());
      if (step_outcome.ok()) step_outcome = written;
    }
    step_outcome = agree(step_outcome, comm);
    if (!step_outcome.ok()) return step_outcome;
    progress.update(plan.rows_done_after(step + 1));
  }
  return outcome::success();
}

// Bytes the output takes beyond its rows: superblock, object headers, attributes.
constexpr std::int64_t output_metadata_allowance = std::int64_t(1) << 18;

std::int64_t output_bytes(const block_plan& plan, const catalogue_options& options) {
  return plan.total_rows() * std::int64_t(sizeof(double)) *
             static_cast<std::int64_t>(options.quantities.size()) +
         output_metadata_allowance;
}

// Everything between creating the temporary file and renaming it. After a failure the
// file's space is freed before the collective close, so that the close's flush of the
// file's metadata finds room; the file is removed anyway.
outcome write_output(const staged_output& staged, column_source& column, const block_plan& plan,
                     const catalogue_options& options, quantity_converter& converter,
                     progress_display& progress, MPI_Comm comm, job_summary& summary) {
  outcome result = staged.check_room(output_bytes(plan, options));
  if (!result.ok()) return result;
  hdf5_output output;
  result = agree(hdf5_output::create(staged.temporary_path(), comm, plan.total_rows(),
                                     datasets_for(options), output),
                 comm);
  if (result.ok()) result = agree(describe_run(output, options, converter), comm);
  if (result.ok()) result = output.reserve_rows();
  std::int64_t invalid = 0;
  if (result.ok())
    result = convert_all_blocks(column, plan, options, converter, output, progress, comm, invalid);
  if (result.ok()) {
    long long total_invalid = invalid;
    MPI_Allreduce(MPI_IN_PLACE, &total_invalid, 1, MPI_LONG_LONG, MPI_SUM, comm);
    summary.invalid_redshifts = total_invalid;
    summary.rows = plan.total_rows();
    result = agree(output.set_root_attribute("invalid_redshifts", std::int64_t(total_invalid)),
                   comm);
  }
  if (!result.ok()) staged.release_space();
  const outcome closed = agree(output.close(), comm);
  return result.ok() ? closed : result;
}

}  // namespace

outcome run_catalogue_job(const catalogue_options& options, MPI_Comm comm, job_summary& summary) {
  outcome result = check_model(options);  // the same on every rank
  if (!result.ok()) return result;
  progress_display progress(rank_in(comm) == 0 && !options.quiet);
  std::unique_ptr<column_source> column;
  result = open_column(options, comm, column);
  if (!result.ok()) return result;

  staged_output staged;
  result = staged_output::create(options.output, options.overwrite, options.input, comm, staged);
  if (!result.ok()) return result;

  const block_plan plan(column->rows(), size_of(comm), options.block_rows);
  progress.set_total_rows(plan.total_rows());
  quantity_converter converter(options);
  if (options.method == conversion_method::table) {
    std::vector<double> range;
    result = valid_redshift_range(*column, plan, comm, range);
    if (!result.ok()) return result;
    converter.set_range_rows(range);
  }
  result = write_output(staged, *column, plan, options, converter, progress, comm, summary);
  if (result.ok()) result = staged.commit();
  progress.clear();
  summary.seconds = progress.seconds();
  return result;
}
