// Element access and one-sided transfers of da<T>; included by da.h.
#include <algorithm>
#include <cstring>
#include <string>

#include "framework/array/mpi_type_trait.h"
#include "framework/report.h"

template <class T>
T da<T>::da_get_access(int local_index) const {
  if (local_index < 0 || local_index >= da_stored_count()) {
    fentra_report("ERROR in da_get_access:local index outside this rank's storage");
    return T{};
  }
  return da_data[local_index];
}

template <class T>
void da<T>::da_set(int local_index, T value) {
  if (local_index < 0 || local_index >= da_stored_count()) {
    fentra_report("ERROR in da_set:local index outside this rank's storage");
    return;
  }
  da_data[local_index] = value;
}

template <class T>
int da<T>::da_get(int first, int last, T* buffer) const {
  return da_transfer(first, last, buffer, false, "da_get");
}

template <class T>
int da<T>::da_put(int first, int last, T* buffer) {
  return da_transfer(first, last, buffer, true, "da_put");
}

namespace da_local {

// Moves count elements between a caller's buffer and this rank's own window memory. The
// caller holds an exclusive lock epoch on its own window: under the unified memory model
// (what MPICH and Open MPI give windows over MPI_Alloc_mem memory) local loads and stores
// inside it are the window's public copy, and under the separate model the unlock makes
// them visible. memmove, as a buffer may overlap the storage.
template <class T>
void copy(T* to, const T* from, int count) {
  std::memmove(static_cast<void*>(to), static_cast<const void*>(from),
               static_cast<std::size_t>(count) * sizeof(T));
}

// The own-rank part of a block put: `slabs` consecutive cross-sections from a contiguous
// buffer (block order, the first dimension slowest) into storage that starts at the
// block's first element. counts and extents list the dimensions after the first,
// innermost first, as the cross-section datatype does.
template <class T>
void put_block(const T* buffer, T* storage, int slabs, int per_slab, const std::vector<int>& counts,
               const std::vector<int>& extents) {
  const int row = counts[0];
  const int levels = static_cast<int>(counts.size());
  int rows_per_slab = 1;
  for (int k = 1; k < levels; ++k) rows_per_slab *= counts[k];
  if (row * rows_per_slab == per_slab) {  // whole slabs: one contiguous run
    copy(storage, buffer, slabs * per_slab);
    return;
  }
  std::vector<int> index(levels, 0);  // odometer over the rows of one cross-section
  for (int s = 0; s < slabs; ++s) {
    std::fill(index.begin(), index.end(), 0);
    for (int r = 0; r < rows_per_slab; ++r) {
      long target = 0;  // row-major offset of this row within the slab
      long stride = extents[0];
      for (int k = 1; k < levels; ++k) {
        target += index[k] * stride;
        stride *= extents[k];
      }
      copy(storage + static_cast<long>(s) * per_slab + target, buffer, row);
      buffer += row;
      for (int k = 1; k < levels && ++index[k] == counts[k]; ++k) index[k] = 0;
    }
  }
}

}  // namespace da_local

// One lock epoch per owning rank, in ascending rank order, the buffer consumed in that
// order: an MPI_Get or MPI_Put for another rank, a direct copy for the calling rank's own
// storage. The exclusive lock carries MPI_MODE_NOCHECK: callers guarantee that no other
// rank touches the same storage while one of them writes.
template <class T>
int da<T>::da_transfer(int first, int last, T* buffer, bool is_put, const char* operation) const {
  if (first > last) {
    fentra_report("ERROR in da_put:lower limit larger than upper limit ");
    return -1;
  }
  const slab_distribution layout = da_layout();
  if (first < 0 || last >= layout.element_end()) {
    fentra_report(std::string("ERROR in ") + operation + ":element range outside the array");
    return -1;
  }
  const int first_rank = layout.element_owner(first);
  const int last_rank = layout.element_owner(last);
  int offset = 0;
  for (int k = first_rank; k <= last_rank; ++k) {
    const index_range held = layout.elements_of(k);
    const int lo = k == first_rank ? first : held.first;
    const int hi = k == last_rank ? last : held.last;
    const int count = hi - lo + 1;
    if (count <= 0) continue;  // a rank that holds nothing is not touched
    const MPI_Aint displacement = lo - held.first;
    MPI_Win_lock(MPI_LOCK_EXCLUSIVE, k, MPI_MODE_NOCHECK, da_win);
    if (k == da_rank) {
      T* own = da_data + displacement;
      if (is_put)
        da_local::copy(own, buffer + offset, count);
      else
        da_local::copy(buffer + offset, own, count);
    } else if (is_put) {
      MPI_Put(buffer + offset, count, da_datatype, k, displacement, count, da_datatype, da_win);
    } else {
      MPI_Get(buffer + offset, count, da_datatype, k, displacement, count, da_datatype, da_win);
    }
    MPI_Win_unlock(k, da_win);
    offset += count;
  }
  return 0;
}

// Limits inside the array and not inverted in any dimension; the lexicographic test that
// precedes it only compares the first differing dimension.
template <class T>
bool da<T>::da_valid_block(const std::vector<int>& lower, const std::vector<int>& upper) const {
  for (int i = 1; i < da_n_dims; ++i) {
    if (lower[i] > upper[i]) {
      fentra_report("ERROR in da_put:lower limit larger than upper limit ");
      return false;
    }
  }
  for (int i = 0; i < da_n_dims; ++i) {
    if (lower[i] < 0 || upper[i] > da_dims[i] - 1) {
      fentra_report("ERROR in da_put:block limits outside the array");
      return false;
    }
  }
  return true;
}

template <class T>
int da<T>::da_put(std::vector<int> lower, std::vector<int> upper, T* buffer) {
  if (lower.size() != upper.size()) {
    fentra_report("ERROR in da_put:the size of lower and upper limit vectors differ");
    return -1;
  }
  if (static_cast<int>(lower.size()) != da_n_dims) {
    fentra_report(
        "ERROR in da_put:size of lower and/or of upper limit vector differ from the number of "
        "dimensions of the array");
    return -1;
  }
  if (upper < lower) {
    fentra_report("ERROR in da_put:lower limit larger than upper limit ");
    return -1;
  }
  if (!da_valid_block(lower, upper)) return -1;

  const int n = da_n_dims;
  const slab_distribution layout = da_layout();
  const int per_slab = layout.elements_per_slab();

  // The block's cross-section within one slab, dimensions listed innermost first; its
  // extent is one whole slab, so h instances cover h consecutive slabs.
  std::vector<int> counts(1, 1);
  std::vector<int> extents(1, 1);
  int block_per_slab = 1;
  int row_offset = 0;  // row-major offset of the block's first element within a slab
  if (n > 1) {
    counts.clear();
    extents.clear();
    int stride = 1;
    for (int i = n - 1; i >= 1; --i) {
      counts.push_back(upper[i] - lower[i] + 1);
      extents.push_back(da_dims[i]);
      block_per_slab *= upper[i] - lower[i] + 1;
      row_offset += lower[i] * stride;
      stride *= da_dims[i];
    }
  }
  mpi_type_trait<non_c_d_md<T>> trait;
  MPI_Datatype section = trait.get(counts, extents);

  const int first_rank = layout.slab_owner(lower[0]);
  const int last_rank = layout.slab_owner(upper[0]);
  int offset = 0;
  for (int k = first_rank; k <= last_rank; ++k) {
    const index_range held = layout.slabs_of(k);
    const int lo = k == first_rank ? lower[0] : held.first;
    const int hi = k == last_rank ? upper[0] : held.last;
    const int slabs = hi - lo + 1;
    if (slabs <= 0) continue;
    const MPI_Aint displacement = static_cast<MPI_Aint>(lo - held.first) * per_slab + row_offset;
    const int count = block_per_slab * slabs;
    MPI_Win_lock(MPI_LOCK_EXCLUSIVE, k, MPI_MODE_NOCHECK, da_win);
    if (k == da_rank)
      da_local::put_block(buffer + offset, da_data + displacement, slabs, per_slab, counts, extents);
    else
      MPI_Put(buffer + offset, count, da_datatype, k, displacement, slabs, section, da_win);
    MPI_Win_unlock(k, da_win);
    offset += count;
  }
  MPI_Type_free(&section);
  return 0;
}

template <class T>
int da<T>::da_putF(std::vector<int> lower, std::vector<int> upper, T* buffer) {
  da_put(lower, upper, buffer);
  return 0;
}

// Every rank writes only the slabs it holds, in place in its own window memory, so no two
// ranks touch one window at once; the extra slabs of the last rank lie outside and keep
// their contents.
template <class T>
int da<T>::da_fill(T value) {
  const index_range mine = da_layout().slabs_of(da_rank);
  const int last_slab = std::min(mine.last, da_dims[0] - 1);
  const int count = (last_slab - mine.first + 1) * da_elements_per_slab();
  if (count <= 0) return -1;
  MPI_Win_lock(MPI_LOCK_EXCLUSIVE, da_rank, MPI_MODE_NOCHECK, da_win);
  std::fill_n(da_data, count, value);
  MPI_Win_unlock(da_rank, da_win);
  return -1;
}
