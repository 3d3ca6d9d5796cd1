#include "catalogue/output/hdf5_output.h"

namespace {

// A variable-length UTF-8 string type, which h5py reads back as str.
hdf5_handle text_type() {
  hdf5_handle type(H5Tcopy(H5T_C_S1), H5Tclose);
  H5Tset_size(type.get(), H5T_VARIABLE);
  H5Tset_cset(type.get(), H5T_CSET_UTF8);
  return type;
}

herr_t write_attribute(hid_t owner, const std::string& name, hid_t file_type, hid_t memory_type,
                       const void* value) {
  hdf5_handle scalar(H5Screate(H5S_SCALAR), H5Sclose);
  hdf5_handle attribute(H5Acreate2(owner, name.c_str(), file_type, scalar.get(), H5P_DEFAULT,
                                   H5P_DEFAULT),
                        H5Aclose);
  if (!attribute.valid()) return -1;
  return H5Awrite(attribute.get(), memory_type, value);
}

herr_t write_text_attribute(hid_t owner, const std::string& name, const std::string& value) {
  hdf5_handle type = text_type();
  const char* text = value.c_str();
  return write_attribute(owner, name, type.get(), type.get(), &text);
}

// Contiguous storage, allocated at creation and never filled: every row is written once.
hdf5_handle dataset_creation() {
  hdf5_handle creation(H5Pcreate(H5P_DATASET_CREATE), H5Pclose);
  H5Pset_layout(creation.get(), H5D_CONTIGUOUS);
  H5Pset_alloc_time(creation.get(), H5D_ALLOC_TIME_EARLY);
  H5Pset_fill_time(creation.get(), H5D_FILL_TIME_NEVER);
  return creation;
}

// The little-endian file type and the native memory type of a column.
hdf5_handle file_type_of(const column_type& type) {
  if (type.what == column_type::kind::text) {
    hdf5_handle text(H5Tcopy(H5T_C_S1), H5Tclose);
    H5Tset_size(text.get(), type.size);
    H5Tset_strpad(text.get(), H5T_STR_NULLPAD);
    return text;
  }
  hid_t base = H5T_IEEE_F64LE;
  if (type.what == column_type::kind::real && type.size == 4) base = H5T_IEEE_F32LE;
  if (type.what != column_type::kind::real) {
    const bool is_signed = type.what == column_type::kind::signed_integer;
    const hid_t by_size[4][2] = {{H5T_STD_U8LE, H5T_STD_I8LE}, {H5T_STD_U16LE, H5T_STD_I16LE},
                                 {H5T_STD_U32LE, H5T_STD_I32LE}, {H5T_STD_U64LE, H5T_STD_I64LE}};
    const int index = type.size == 1 ? 0 : type.size == 2 ? 1 : type.size == 4 ? 2 : 3;
    base = by_size[index][is_signed ? 1 : 0];
  }
  return hdf5_handle(H5Tcopy(base), H5Tclose);
}

hdf5_handle memory_type_of(const column_type& type) {
  hdf5_handle file = file_type_of(type);
  if (type.what == column_type::kind::text) return file;
  return hdf5_handle(H5Tget_native_type(file.get(), H5T_DIR_ASCEND), H5Tclose);
}

}  // namespace

outcome hdf5_output::create(const std::string& path, MPI_Comm comm, std::int64_t rows,
                            const std::vector<output_dataset>& datasets, hdf5_output& output) {
  output.path_ = path;
  output.comm_ = comm;
  hdf5_handle access = parallel_file_access(comm);
  output.file_ = hdf5_handle(H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, access.get()),
                             H5Fclose);
  if (!output.file_.valid()) return outcome::failure("cannot create HDF5 file " + path);
  hdf5_handle creation = dataset_creation();
  hdf5_handle links(H5Pcreate(H5P_LINK_CREATE), H5Pclose);
  H5Pset_create_intermediate_group(links.get(), 1);  // "/group/name" makes its group
  for (const output_dataset& d : datasets) {
    // (N, k) for a vector column.
    const hsize_t length[2] = {static_cast<hsize_t>(rows), d.type.elements};
    hdf5_handle space(H5Screate_simple(d.type.elements == 1 ? 1 : 2, length, nullptr), H5Sclose);
    hdf5_handle file_type = file_type_of(d.type);
    hdf5_handle dataset(H5Dcreate2(output.file_.get(), d.name.c_str(), file_type.get(),
                                   space.get(), links.get(), creation.get(), H5P_DEFAULT),
                        H5Dclose);
    if (!dataset.valid() || write_text_attribute(dataset.get(), "units", d.units) < 0)
      return outcome::failure("cannot create dataset " + d.name + " in " + path);
    output.datasets_.push_back(std::move(dataset));
    output.memory_types_.push_back(memory_type_of(d.type));
    output.elements_.push_back(static_cast<long long>(d.type.elements));
  }
  // Independent transfers: the storage is allocated at creation, so a write of raw data
  // is a plain write of this rank's rows, with no communication. A rank whose write fails
  // (a full file system) returns at once, and the ranks agree on the outcome afterwards;
  // a collective write would leave the others inside it.
  output.transfer_ = hdf5_handle(H5Pcreate(H5P_DATASET_XFER), H5Pclose);
  H5Pset_dxpl_mpio(output.transfer_.get(), H5FD_MPIO_INDEPENDENT);
  return outcome::success();
}

outcome hdf5_output::write(std::size_t index, std::int64_t first, std::int64_t count,
                           const void* values) {
  hdf5_handle file_space = file_rows(datasets_.at(index).get(), first, count);
  hdf5_handle memory_space = memory_rows(count * elements_[index]);
  const double unused = 0.0;
  if (H5Dwrite(datasets_[index].get(), memory_types_[index].get(), memory_space.get(),
               file_space.get(), transfer_.get(), count > 0 ? values : &unused) < 0)
    return outcome::failure("cannot write to " + path_);
  return outcome::success();
}

void hdf5_output::start_reserving() {
  // The metadata written now takes its blocks before the rows' reservation, and the
  // closing flush then mostly rewrites blocks it has.
  outcome flushed = outcome::success();
  if (H5Fflush(file_.get(), H5F_SCOPE_LOCAL) < 0)
    flushed = outcome::failure("cannot write to " + path_);
  // Where each dataset's rows lie, asked here: HDF5 is called on this thread only.
  std::vector<file_range> rows;
  for (const hdf5_handle& d : datasets_) {
    const haddr_t offset = H5Dget_offset(d.get());
    const hsize_t length = H5Dget_storage_size(d.get());
    if (offset != HADDR_UNDEF && length > 0)
      rows.push_back({static_cast<std::int64_t>(offset), static_cast<std::int64_t>(length)});
  }
  reservation_.start(path_, std::move(rows), comm_, flushed);
}

outcome hdf5_output::set_root_attribute(const std::string& name, double value) {
  if (write_attribute(file_.get(), name, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, &value) < 0)
    return outcome::failure("cannot write attribute " + name + " to " + path_);
  return outcome::success();
}

outcome hdf5_output::set_root_attribute(const std::string& name, std::int64_t value) {
  const long long wide = value;
  if (write_attribute(file_.get(), name, H5T_STD_I64LE, H5T_NATIVE_LLONG, &wide) < 0)
    return outcome::failure("cannot write attribute " + name + " to " + path_);
  return outcome::success();
}

outcome hdf5_output::set_root_attribute(const std::string& name, const std::string& value) {
  if (write_text_attribute(file_.get(), name, value) < 0)
    return outcome::failure("cannot write attribute " + name + " to " + path_);
  return outcome::success();
}

outcome hdf5_output::set_root_attribute(const std::string& name,
                                       const std::vector<double>& values) {
  const hsize_t count = values.size();
  hdf5_handle space(H5Screate_simple(1, &count, nullptr), H5Sclose);
  hdf5_handle attribute(H5Acreate2(file_.get(), name.c_str(), H5T_IEEE_F64LE, space.get(),
                                   H5P_DEFAULT, H5P_DEFAULT),
                        H5Aclose);
  if (!attribute.valid() || H5Awrite(attribute.get(), H5T_NATIVE_DOUBLE, values.data()) < 0)
    return outcome::failure("cannot write attribute " + name + " to " + path_);
  return outcome::success();
}

outcome hdf5_output::close() {
  bool closed = true;
  for (hdf5_handle& d : datasets_) closed = d.reset() && closed;
  datasets_.clear();
  memory_types_.clear();
  elements_.clear();
  transfer_.reset();
  closed = file_.reset() && closed;
  if (!closed) return outcome::failure("cannot finish writing " + path_);
  return outcome::success();
}
