#include "catalogue/input/hdf5_handle.h"

hdf5_handle parallel_file_access(MPI_Comm comm) {
  hdf5_handle access(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
  H5Pset_fapl_mpio(access.get(), comm, MPI_INFO_NULL);
  return access;
}

hdf5_handle independent_transfer() {
  hdf5_handle transfer(H5Pcreate(H5P_DATASET_XFER), H5Pclose);
  H5Pset_dxpl_mpio(transfer.get(), H5FD_MPIO_INDEPENDENT);
  return transfer;
}

hdf5_handle file_rows(hid_t dataset, long long first, long long count) {
  hdf5_handle space(H5Dget_space(dataset), H5Sclose);
  if (count <= 0) {
    H5Sselect_none(space.get());
    return space;
  }
  // Whole rows: every element of the other dimensions (the k of an (N, k) dataset).
  hsize_t start[2] = {static_cast<hsize_t>(first), 0};
  hsize_t length[2] = {static_cast<hsize_t>(count), 1};
  const int rank = H5Sget_simple_extent_ndims(space.get());
  if (rank == 2) {
    hsize_t extent[2] = {0, 0};
    H5Sget_simple_extent_dims(space.get(), extent, nullptr);
    length[1] = extent[1];
  }
  H5Sselect_hyperslab(space.get(), H5S_SELECT_SET, start, nullptr, length, nullptr);
  return space;
}

hdf5_handle memory_rows(long long count) {
  const hsize_t length[1] = {static_cast<hsize_t>(count > 0 ? count : 1)};
  hdf5_handle space(H5Screate_simple(1, length, nullptr), H5Sclose);
  if (count <= 0) H5Sselect_none(space.get());
  return space;
}

void silence_hdf5_errors() { H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr); }

bool path_exists(hid_t file, const std::string& path) {
  std::string prefix;
  std::string::size_type start = 0;
  while (start <= path.size()) {
    const std::string::size_type slash = path.find('/', start);
    const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos
                                                                           : slash - start);
    if (!part.empty() && part != ".") {
      prefix += "/" + part;
      if (H5Lexists(file, prefix.c_str(), H5P_DEFAULT) <= 0) return false;
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return !prefix.empty();
}
