// Element access and one-sided transfers of da<T>; included by da.h.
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

// One lock epoch and one MPI_Get or MPI_Put per owning rank, in ascending rank order, the
// buffer consumed in that order. The exclusive lock carries MPI_MODE_NOCHECK: callers
// guarantee that no other rank touches the same storage while one of them writes.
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
    if (is_put)
      MPI_Put(buffer + offset, count, da_datatype, k, displacement, count, da_datatype, da_win);
    else
      MPI_Get(buffer + offset, count, da_datatype, k, displacement, count, da_datatype, da_win);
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

// Every rank writes only the slabs it holds, so no two ranks touch one window at once;
// the extra slabs of the last rank lie outside and keep their contents.
template <class T>
int da<T>::da_fill(T value) {
  const index_range mine = da_layout().slabs_of(da_rank);
  const int last_slab = std::min(mine.last, da_dims[0] - 1);
  const int count = (last_slab - mine.first + 1) * da_elements_per_slab();
  if (count <= 0) return -1;
  std::vector<int> lower(da_n_dims, 0);
  std::vector<int> upper(da_n_dims);
  for (int i = 0; i < da_n_dims; ++i) upper[i] = da_dims[i] - 1;
  lower[0] = mine.first;
  upper[0] = last_slab;
  std::vector<T> buffer(count, value);
  da_putF(lower, upper, buffer.data());
  return -1;
}
