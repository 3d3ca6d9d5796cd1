#ifndef FENTRA_CATALOGUE_INPUT_HDF5_HANDLE_H
#define FENTRA_CATALOGUE_INPUT_HDF5_HANDLE_H

#include <hdf5.h>

#include <string>
#include <utility>

// Owns one HDF5 identifier and closes it with the matching H5?close. Invalid (negative)
// identifiers are held but never closed, so a failed open needs no special case.
class hdf5_handle {
 public:
  using closer = herr_t (*)(hid_t);

  hdf5_handle() = default;
  hdf5_handle(hid_t id, closer close) : id_(id), close_(close) {}
  hdf5_handle(const hdf5_handle&) = delete;
  hdf5_handle& operator=(const hdf5_handle&) = delete;
  hdf5_handle(hdf5_handle&& other) noexcept
      : id_(std::exchange(other.id_, H5I_INVALID_HID)), close_(other.close_) {}
  hdf5_handle& operator=(hdf5_handle&& other) noexcept {
    if (this != &other) {
      reset();
      id_ = std::exchange(other.id_, H5I_INVALID_HID);
      close_ = other.close_;
    }
    return *this;
  }
  ~hdf5_handle() { reset(); }

  hid_t get() const { return id_; }
  bool valid() const { return id_ >= 0; }

  // Closes now; false when the close itself failed (for files: the final flush).
  bool reset() {
    if (id_ < 0 || close_ == nullptr) return true;
    const herr_t status = close_(std::exchange(id_, H5I_INVALID_HID));
    return status >= 0;
  }

 private:
  hid_t id_ = H5I_INVALID_HID;
  closer close_ = nullptr;
};

// Property lists for parallel access over comm: file access through MPI-IO, and the
// readers' data transfers, independent: each rank reads rows of its own, one contiguous
// range a block, which a collective read only synchronises with the other ranks' (on 15
// ranks of a shared host that wait cost the reads several times their own time).
hdf5_handle parallel_file_access(MPI_Comm comm);
hdf5_handle independent_transfer();

// Selections of rows [first, first + count) of a dataset's file space (whole rows of an
// (N, k) dataset) and a one-dimensional memory space of `count` elements (count * k for
// such rows); count 0 selects nothing, so that a rank without rows still takes part in a
// collective transfer.
hdf5_handle file_rows(hid_t dataset, long long first, long long count);
hdf5_handle memory_rows(long long count);

// True when every link of the path (absolute, or relative to the root) exists; asking
// link by link tells a missing name apart without HDF5's error stack.
bool path_exists(hid_t file, const std::string& path);

// HDF5 reports its own errors on a stack that it prints by default; the tool reports in
// one line of its own instead.
void silence_hdf5_errors();

#endif
