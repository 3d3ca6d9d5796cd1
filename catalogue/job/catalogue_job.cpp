#include "catalogue/job/catalogue_job.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "catalogue/conversion/background_task.h"
#include "catalogue/conversion/block_conversion.h"
#include "catalogue/conversion/block_plan.h"
#include "catalogue/conversion/conversion_threads.h"
#include "catalogue/conversion/quantities.h"
#include "catalogue/conversion/redshift_range.h"
#include "catalogue/input/block_reader.h"
#include "catalogue/input/input_format.h"
#include "catalogue/job/idle_wait.h"
#include "catalogue/job/model_check.h"
#include "catalogue/job/progress.h"
#include "catalogue/output/block_encoding.h"
#include "catalogue/output/output_format.h"
#include "catalogue/output/output_names.h"
#include "catalogue/output/staged_output.h"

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

std::string absolute_path(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string text(resolved);
  std::free(resolved);
  return text;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += (text.empty() ? "" : ",") + n;
  return text;
}

const char* curvature_name(fentra::curvature asked) {
  switch (asked) {
    case fentra::curvature::flat: return "flat";
    case fentra::curvature::closed: return "closed";
    case fentra::curvature::open: return "open";
    case fentra::curvature::automatic: break;
  }
  return "auto";
}

// What the output records of the run that made it: every parameter of the model, as made
// (Omega_de filled in for flat models), and what it derives.
outcome describe_run(table_output& output, const catalogue_options& options,
                     const quantity_converter& converter) {
  const fentra::model& model = converter.model();
  const fentra::model_parameters& p = model.parameters();
  std::vector<outcome> written = {
      output.describe("omega_m", p.omega_m),
      output.describe("omega_de", p.omega_de),
      output.describe("omega_lambda", p.omega_de),  // the name the tool had first
      output.describe("omega_k", model.omega_k()),
      output.describe("omega_gamma", model.omega_gamma()),
      output.describe("omega_nu", model.omega_nu()),
      output.describe("h", p.h),
      output.describe("w0", p.w0),
      output.describe("wa", p.wa),
      output.describe("t_cmb", p.t_cmb),
      output.describe("n_eff", fentra::effective_species(p)),
      output.describe("omega_b", p.omega_b),
      output.describe("flat", std::int64_t(model.made_flat() ? 1 : 0)),
      output.describe("preset", options.preset.empty() ? std::string("none") : options.preset),
      output.describe("curvature", std::string(curvature_name(p.transverse))),
      output.describe("curvature_sign", std::int64_t(curvature_sign_of(model))),  // as decided
      output.describe("method", std::string(method_name(options.method))),
      output.describe("speed_of_light", converter.speed_of_light()),
      output.describe(
          "growth_normalisation",
          std::string(options.normalisation == fentra::growth_normalisation::today ? "today"
                                                                                    : "a")),
      output.describe("library_version", std::string(FENTRA_VERSION_STRING)),
      output.describe("input_file", absolute_path(options.input)),
      output.describe("input_column", options.from_positions.empty()
                                          ? options.column
                                          : joined(options.from_positions))};
  // The neutrinos as stated: three masses sharing N_eff, or the species.
  if (p.neutrinos == fentra::neutrino_form::shared) {
    written.push_back(output.describe("m_nu", std::vector<double>(p.m_nu.begin(), p.m_nu.end())));
  } else {
    std::vector<double> masses, temperatures, degeneracies;
    for (const fentra::massive_neutrino& n : p.ncdm) {
      masses.push_back(n.mass);
      temperatures.push_back(n.temperature);
      degeneracies.push_back(n.degeneracy);
    }
    written.push_back(output.describe("n_ur", p.n_ur));
    if (!masses.empty()) {  // no attribute of no values
      written.push_back(output.describe("m_ncdm", masses));
      written.push_back(output.describe("t_ncdm", temperatures));
      written.push_back(output.describe("deg_ncdm", degeneracies));
    }
  }
  if (!options.positions.empty())
    written.push_back(output.describe("positions_columns", joined(options.positions)));
  if (!options.positions.empty() || !options.from_positions.empty())
    for (int axis = 0; axis < 3; ++axis)
      written.push_back(output.describe(std::string("observer_") + "xyz"[axis],
                                        options.observer[axis]));
  if (!options.velocities.empty()) {
    written.push_back(output.describe("velocity_columns", joined(options.velocities)));
    for (int axis = 0; axis < 3; ++axis)
      written.push_back(output.describe(std::string("observer_v") + "xyz"[axis],
                                        options.observer_velocity[axis]));
  }
  for (const outcome& o : written)
    if (!o.ok()) return o;
  return outcome::success();
}

// Rows this rank invalidated, over the whole run.
struct invalid_counts {
  std::int64_t redshifts = 0;
  std::int64_t positions = 0;
};

// Reads, converts and writes every step of the plan, double buffered: while a block is
// converted in memory on threads of their own (and encoded there, for an output that
// stores whole rows), the block before is written and the block after is read (all MPI
// and file calls stay on this thread). The output's reservation, started by the caller,
// goes on while the buffers are sized and the first block is read and converted; it is
// finished before the first write, or at the end if nothing was written. Counts this
// rank's invalid rows.
outcome convert_all_blocks(block_reader& reader, const block_plan& plan,
                           block_conversion& conversion, table_output& output,
                           progress_display& progress, MPI_Comm comm, invalid_counts& invalid) {
  const int rank = rank_in(comm);
  const std::size_t buffer_rows =
      static_cast<std::size_t>(std::min(plan.block_rows(), plan.rows_of(rank).count));
  std::unique_ptr<block_encoding> encoding;
  if (output.row_encoding() != nullptr)
    encoding.reset(new block_encoding(conversion, *output.row_encoding()));
  block_buffers blocks[2];
  for (block_buffers& b : blocks) {
    conversion.size_buffers(b, buffer_rows);
    reader.size_buffers(b, buffer_rows);
    if (encoding) encoding->size_buffers(b, buffer_rows);
  }
  background_task converting;  // after the buffers: joined before they go
  bool reserved = false;
  auto write = [&](const block_buffers& b) {
    if (!reserved) {
      reserved = true;
      const outcome room = output.finish_reserving();
      if (!room.ok()) return room;
    }
    if (encoding)
      return agree(output.write_encoded(b.rows.first, b.rows.count, b.encoded.data()), comm);
    std::vector<const void*> columns = conversion.computed_values(b);
    for (const std::vector<unsigned char>& copied : b.copied) columns.push_back(copied.data());
    return agree(output.write_block(b.rows.first, b.rows.count, columns), comm);
  };
  blocks[0].rows = plan.block_of(rank, 0);
  outcome result = plan.steps() > 0 ? reader.read(blocks[0]) : outcome::success();
  for (std::int64_t step = 0; result.ok() && step < plan.steps(); ++step) {
    block_buffers& current = blocks[step % 2];
    block_buffers& other = blocks[(step + 1) % 2];
    const int parts = conversion.parts();
    const block_encoding* encoder = encoding.get();
    converting.start(parts, [&conversion, &current, parts, encoder](int part) {
      conversion.convert_in_memory(current, part, parts);
      if (encoder) encoder->encode_part(current, part, parts);
    });
    if (step > 0) {
      result = write(other);
      progress.update(plan.rows_done_after(step));
    }
    if (result.ok() && step + 1 < plan.steps()) {
      other.rows = plan.block_of(rank, step + 1);
      result = reader.read(other);
    }
    converting.wait();
    if (!result.ok()) break;
    conversion.merge_parts(current);
    conversion.convert_through_attributes(current);
    if (encoding) encoding->encode_through_attributes(current);
    invalid.redshifts += static_cast<std::int64_t>(current.invalid_rows.size());
    invalid.positions += current.invalid_positions;
  }
  if (result.ok() && plan.steps() > 0) {
    result = write(blocks[(plan.steps() - 1) % 2]);
    progress.update(plan.rows_done_after(plan.steps()));
  }
  // A run that ended before its first write (no rows, or a failed read) still joins the
  // reservation, on every rank alike: the outcomes that ended it were agreed.
  if (!reserved) {
    const outcome room = output.finish_reserving();
    if (result.ok()) result = room;
  }
  return result;
}

std::vector<std::string> names_of(const std::vector<output_column>& columns) {
  std::vector<std::string> names;
  for (const output_column& c : columns) names.push_back(c.name);
  return names;
}

// The computed columns as the output names them.
std::vector<output_column> renamed_computed_columns(const catalogue_options& options) {
  std::vector<output_column> columns = computed_output_columns(options);
  rename_computed(options.renames, columns);
  return columns;
}

// Every column of the output, named as written, with where it comes from.
std::vector<named_column> output_columns_named(const catalogue_options& options,
                                               const std::vector<std::string>& carried,
                                               const carried_naming& carried_name) {
  std::vector<named_column> named;
  const std::vector<output_column> before = computed_output_columns(options);
  const std::vector<output_column> after = renamed_computed_columns(options);
  for (std::size_t c = 0; c < before.size(); ++c) {
    // The name of --positions-as-vector is the user's as a rename's is.
    const bool vector = before[c].type.elements > 1;  // the one computed vector column
    named.push_back({(vector ? "the --positions-as-vector column " : "the computed column ") +
                         before[c].name,
                     after[c].name, vector || after[c].name != before[c].name});
  }
  for (const std::string& c : carried)
    named.push_back({"the carried column " + c, carried_name(c),
                     carried_name(c) != carried_output_name(c)});
  return named;
}

// Opens the carried columns, once the renames are known to clash with nothing (the
// columns --copy-columns names; those FITS output carries by default are checked once
// found, and a clashing one is left out).
outcome open_carried_columns(const catalogue_options& options, MPI_Comm comm,
                             block_reader& reader) {
  input_format format = input_format::hdf5;
  outcome result = detect_input_format(options.input, comm, format);
  if (!result.ok()) return result;
  const bool any_case_input = format == input_format::fits;
  const bool any_case_output = is_fits_output(options.output);
  const std::vector<std::string> before = names_of(computed_output_columns(options));
  const carried_naming carried_name = [&options, before, any_case_input](const std::string& n) {
    return renamed_carried(options.renames, before, n, any_case_input);
  };
  if (options.copy_columns_given || !any_case_output) {
    result = check_renames(options.renames, before, options.copy_columns, any_case_input,
                           output_columns_named(options, options.copy_columns, carried_name),
                           any_case_output);
    if (!result.ok()) return result;
  }
  std::vector<std::unique_ptr<copied_column>> copied;
  result = open_copied_columns(options, names_of(renamed_computed_columns(options)),
                               carried_name, reader.rows(), any_case_output, comm, copied);
  std::vector<std::string> carried, output_names;
  for (const std::unique_ptr<copied_column>& c : copied) {
    carried.push_back(c->name());
    output_names.push_back(carried_name(c->name()));
  }
  reader.carry(std::move(copied), std::move(output_names));
  if (result.ok() && !options.copy_columns_given && any_case_output)
    result = check_renames(options.renames, before, carried, any_case_input,
                           output_columns_named(options, carried, carried_name), any_case_output);
  return result;
}

std::int64_t total_over(std::int64_t local, MPI_Comm comm) {
  long long total = local;
  MPI_Allreduce(MPI_IN_PLACE, &total, 1, MPI_LONG_LONG, MPI_SUM, comm);
  return total;
}

// Bytes the output takes beyond its rows: superblock, object headers, attributes, the
// FITS header.
constexpr std::int64_t output_metadata_allowance = std::int64_t(1) << 18;

std::int64_t output_bytes(const block_plan& plan, const std::vector<output_column>& columns) {
  std::int64_t row_bytes = 0;
  for (const output_column& c : columns) row_bytes += static_cast<std::int64_t>(c.type.row_bytes());
  return plan.total_rows() * row_bytes + output_metadata_allowance;
}

// Everything between creating the temporary file and renaming it. After a failure the
// file's space is freed before the collective close, so that the close's flush of the
// file's metadata finds room; the file is removed anyway.
outcome write_output(const staged_output& staged, block_reader& reader, const block_plan& plan,
                     const catalogue_options& options, quantity_converter& converter,
                     progress_display& progress, MPI_Comm comm, job_summary& summary) {
  const int threads = options.threads > 0 ? options.threads : default_conversion_threads(comm);
  // The thread that reads and writes and the conversion threads of each rank.
  sleep_while_waiting(threads_outnumber_processors(comm, 1 + threads));
  block_conversion conversion(options, converter, threads);
  std::vector<output_column> columns = renamed_computed_columns(options);
  for (std::size_t c = 0; c < reader.carried().size(); ++c) {
    const copied_column& carried = *reader.carried()[c];
    columns.push_back({reader.carried_names()[c], carried.units(), carried.type(),
                       is_fits_output(options.output) ? carried.fits_units() : ""});
  }
  outcome result = staged.check_room(output_bytes(plan, columns));
  if (!result.ok()) return result;
  std::unique_ptr<table_output> output;
  result = agree(create_table_output(staged.temporary_path(), options.output, comm,
                                     plan.total_rows(), columns, output),
                 comm);
  if (result.ok()) result = agree(describe_run(*output, options, converter), comm);
  invalid_counts invalid;
  if (result.ok()) {
    output->start_reserving();
    result = convert_all_blocks(reader, plan, conversion, *output, progress, comm, invalid);
  }
  if (result.ok()) {
    summary.invalid_redshifts = total_over(invalid.redshifts, comm);
    summary.invalid_positions = total_over(invalid.positions, comm);
    summary.rows = plan.total_rows();
    result = agree(output->describe("invalid_redshifts", summary.invalid_redshifts), comm);
    if (result.ok() && !options.positions.empty())
      result = agree(output->describe("invalid_positions", summary.invalid_positions), comm);
  }
  if (!result.ok()) staged.release_space();
  const outcome closed = output ? agree(output->close(), comm) : outcome::success();
  return result.ok() ? closed : result;
}

}  // namespace

outcome run_catalogue_job(const catalogue_options& options, MPI_Comm comm, job_summary& summary) {
  std::shared_ptr<const fentra::model> model;
  outcome result = make_model(options, model);  // the same on every rank
  if (!result.ok()) return result;
  result = staged_output::check_target(options.output, comm);
  if (!result.ok()) return result;
  progress_display progress(rank_in(comm) == 0 && !options.quiet);
  block_reader reader;
  result = block_reader::open(options, comm, reader);
  if (!result.ok()) return result;
  result = open_carried_columns(options, comm, reader);
  if (!result.ok()) return result;

  staged_output staged;
  result = staged_output::create(options.output, options.overwrite, options.input, comm, staged);
  if (!result.ok()) return result;

  const block_plan plan(reader.rows(), size_of(comm), options.block_rows);
  progress.set_total_rows(plan.total_rows());
  quantity_converter converter(options, model);
  if (options.method == conversion_method::table) {
    std::vector<double> range;
    result = valid_redshift_range(reader.redshift_column(), plan, comm, range);
    if (!result.ok()) return result;
    converter.set_range_rows(range);
  }
  result = staged.as_output(
      write_output(staged, reader, plan, options, converter, progress, comm, summary));
  if (result.ok()) result = staged.commit();
  progress.clear();
  summary.seconds = progress.seconds();
  return result;
}
