#ifndef FENTRA_CATALOGUE_OUTPUT_HDF5_OUTPUT_H
#define FENTRA_CATALOGUE_OUTPUT_HDF5_OUTPUT_H

#include <mpi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/input/hdf5_handle.h"
#include "catalogue/job/outcome.h"
#include "catalogue/output/column_type.h"
#include "catalogue/output/file_reservation.h"

// A description of one output dataset.
struct output_dataset {
  std::string name;   // a path: groups on the way are created
  std::string units;  // its `units` attribute
  column_type type = column_type::float64();
};

// An HDF5 file written through MPI-IO: datasets of a fixed row count (N, or (N, k) for
// vector columns),
// each with a `units` attribute, and attributes of the root. Every call is collective over
// comm, with the same arguments on every rank except the rows each rank writes; the rows
// themselves are written independently.
class hdf5_output {
 public:
  static outcome create(const std::string& path, MPI_Comm comm, std::int64_t rows,
                        const std::vector<output_dataset>& datasets, hdf5_output& output);

  // Rows [first, first + count) of dataset `index` from values in the dataset's type;
  // count may be 0. Each rank's outcome is its own: the caller agrees on them.
  outcome write(std::size_t index, std::int64_t first, std::int64_t count, const void* values);

  // Writes out what the file holds so far and, on rank 0, reserves the file system's
  // space for every dataset's rows, so that the writes of rows cannot run out of it: a
  // file system that fills meanwhile fails here, before any row is written, with the same
  // outcome on every rank. A file system without reservations (no fallocate) is not
  // refused; its writes may still fail, each on its own rank.
  outcome reserve_rows() {
    start_reserving();
    return finish_reserving();
  }
  // reserve_rows in two steps: the metadata is written at once, the rows' space is
  // reserved on a thread of rank 0 (room_reservation) until finish_reserving.
  void start_reserving();
  outcome finish_reserving() { return reservation_.finish(); }

  // Attributes of the root group.
  outcome set_root_attribute(const std::string& name, double value);
  outcome set_root_attribute(const std::string& name, std::int64_t value);
  outcome set_root_attribute(const std::string& name, const std::string& value);
  outcome set_root_attribute(const std::string& name, const std::vector<double>& values);

  // Closes every dataset and the file, flushing what is left.
  outcome close();

 private:
  std::string path_;
  MPI_Comm comm_ = MPI_COMM_NULL;
  hdf5_handle file_;
  hdf5_handle transfer_;
  std::vector<hdf5_handle> datasets_;
  std::vector<hdf5_handle> memory_types_;
  std::vector<long long> elements_;  // per row of each dataset
  room_reservation reservation_;
};

#endif
