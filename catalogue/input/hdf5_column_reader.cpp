#include "catalogue/input/hdf5_column_reader.h"

#include <vector>

#include "catalogue/input/hdf5_examination.h"

namespace {

bool is_ieee_float(hid_t type) {
  const hid_t accepted[] = {H5T_IEEE_F64LE, H5T_IEEE_F64BE, H5T_IEEE_F32LE, H5T_IEEE_F32BE};
  for (hid_t t : accepted)
    if (H5Tequal(type, t) > 0) return true;
  return false;
}

std::string describe_type(hid_t type) {
  switch (H5Tget_class(type)) {
    case H5T_INTEGER: return "integers";
    case H5T_FLOAT: return "floats of " + std::to_string(8 * H5Tget_size(type)) + " bits";
    case H5T_STRING: return "strings";
    case H5T_COMPOUND: return "compound records";
    case H5T_ENUM: return "enumerations";
    case H5T_ARRAY: return "arrays";
    default: return "values of another kind";
  }
}

// One-dimensional for width 1, else (N, width).
outcome check_shape(hid_t dataset, const std::string& label, int width, std::int64_t& rows) {
  hdf5_handle space(H5Dget_space(dataset), H5Sclose);
  const std::string wanted =
      width == 1 ? "one-dimensional" : "of shape (N, " + std::to_string(width) + ")";
  if (H5Sget_simple_extent_type(space.get()) != H5S_SIMPLE)
    return outcome::failure(label + " is not " + wanted + " (scalar or null dataspace)");
  const int dimensions = H5Sget_simple_extent_ndims(space.get());
  hsize_t length[2] = {0, 0};
  if (dimensions == 1 || dimensions == 2) H5Sget_simple_extent_dims(space.get(), length, nullptr);
  if (width == 1 && dimensions != 1)
    return outcome::failure(label + " is not one-dimensional (" + std::to_string(dimensions) +
                            " dimensions)");
  if (width > 1 && (dimensions != 2 || length[1] != static_cast<hsize_t>(width))) {
    const std::string shape =
        dimensions == 2 ? "(" + std::to_string(length[0]) + ", " + std::to_string(length[1]) + ")"
                        : std::to_string(dimensions) + " dimensions";
    return outcome::failure(label + " is not " + wanted + " (" + shape + ")");
  }
  rows = static_cast<std::int64_t>(length[0]);
  return outcome::success();
}

// Opens the dataset of an open file (invalid: the file could not be opened) and checks
// what the tool reads: a float column, one-dimensional for width 1, else (N, width).
outcome open_column(hid_t file, const std::string& path, const std::string& dataset, int width,
                    hdf5_handle& column, std::int64_t& rows) {
  if (file < 0) return outcome::failure("cannot open " + path + " as HDF5");
  if (!path_exists(file, dataset))
    return outcome::failure("no dataset " + dataset + " in " + path +
                            " (columns are named by their path inside the file, as "
                            "/group/dataset)");
  column = hdf5_handle(H5Dopen2(file, dataset.c_str(), H5P_DEFAULT), H5Dclose);
  if (!column.valid()) return outcome::failure(dataset + " in " + path + " is not a dataset");
  const std::string label = path + ":" + dataset;
  hdf5_handle type(H5Dget_type(column.get()), H5Tclose);
  if (!is_ieee_float(type.get()))
    return outcome::failure(label + " holds " + describe_type(type.get()) +
                            ", not float32 or float64");
  return check_shape(column.get(), label, width, rows);
}

}  // namespace

outcome hdf5_column_reader::open(const std::string& path, const std::string& dataset,
                                 MPI_Comm comm, std::unique_ptr<column_source>& reader,
                                 int width) {
  int rank = 0;
  MPI_Comm_rank(comm, &rank);
  outcome verdict = outcome::success();
  if (rank == 0) {
    hdf5_handle file = serial_hdf5_file(path);
    hdf5_handle column;
    std::int64_t rows = 0;
    verdict = open_column(file.get(), path, dataset, width, column, rows);
    if (verdict.ok())
      verdict = check_stored_rows(file.get(), column.get(), path + ":" + dataset, rows);
  }
  verdict = broadcast(verdict, 0, comm);
  if (!verdict.ok()) return verdict;

  std::unique_ptr<hdf5_column_reader> opened(new hdf5_column_reader());
  opened->label_ = path + ":" + dataset;
  opened->width_ = width;
  hdf5_handle access = parallel_file_access(comm);
  opened->file_ = hdf5_handle(H5Fopen(path.c_str(), H5F_ACC_RDONLY, access.get()), H5Fclose);
  // Agreed while the handles are open: their close is collective.
  const outcome parallel = agree(
      open_column(opened->file_.get(), path, dataset, width, opened->dataset_, opened->rows_), comm);
  if (!parallel.ok()) return parallel;
  // Independent reads also give the fill value of storage never written (chunks never
  // written, rows added by a resize), as any reader does.
  opened->transfer_ = independent_transfer();
  reader = std::move(opened);
  return outcome::success();
}

outcome hdf5_column_reader::read(std::int64_t first, std::int64_t count, double* values) {
  hdf5_handle file_space = file_rows(dataset_.get(), first, count);
  hdf5_handle memory_space = memory_rows(count * width_);
  double unused = 0.0;
  const herr_t status = H5Dread(dataset_.get(), H5T_NATIVE_DOUBLE, memory_space.get(),
                                file_space.get(), transfer_.get(), count > 0 ? values : &unused);
  if (status < 0)
    return outcome::failure("cannot read rows " + std::to_string(first) + " to " +
                            std::to_string(first + count - 1) + " of " + label_);
  return outcome::success();
}
