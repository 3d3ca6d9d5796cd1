// Creation, copy, assignment and release of da<T>; included by da.h.
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>

#include "framework/array/element_count.h"
#include "framework/array/mpi_element_type.h"
#include "framework/mpi_flavour_check.h"
#include "framework/report.h"
#include "host/fentra_comm.h"

template <class T>
da<T>::da() {
  da_internal_create(std::vector<int>(1, 0), FENTRA_COMM, 0);
}

// A copy with elements is created directly: a placeholder made first would only be
// released again by da_create, at the cost of a collective window creation and release.
template <class T>
da<T>::da(const da& source) {
  if (!source.da_dims.empty() && source.da_dims[0] != 0) {
    da_create_initialised(source.da_dims, source.da_comm, 0, da_copy_of(source));
  } else {
    da_internal_create(source.da_dims, source.da_comm, 0);
  }
}

template <class T>
da<T>::da(da&& source) noexcept
    : da_total_size(source.da_total_size),
      da_local_slabs(source.da_local_slabs),
      da_n_dims(source.da_n_dims),
      da_n_ranks(source.da_n_ranks),
      da_element_size(source.da_element_size),
      da_rank(source.da_rank),
      da_last_slab(source.da_last_slab),
      da_extra_slabs(source.da_extra_slabs),
      da_reserved(source.da_reserved),
      da_dims(std::move(source.da_dims)),
      da_comm(source.da_comm),
      da_datatype(source.da_datatype),
      da_win(source.da_win),
      da_data(source.da_data) {
  // The source owns nothing and holds no elements: releasing it makes no MPI call, and
  // copying or assigning from or to it behaves as for an array of dimensions (0).
  source.da_total_size = 0;
  source.da_local_slabs = 0;
  source.da_last_slab = nullptr;
  source.da_datatype = MPI_DATATYPE_NULL;
  source.da_win = MPI_WIN_NULL;
  source.da_data = nullptr;
}

template <class T>
da<T>& da<T>::operator=(const da& source) {
  if (&source == this) {
    fentra_report("what am i doing?");
    return *this;
  }
  // A re-created array takes its elements before its window exists, as a copy does; after
  // a re-creation the later tests find equal dimensions and communicator.
  if (da_total_size == 0 || da_dims != source.da_dims || da_comm != source.da_comm) {
    da_create_initialised(source.da_dims, source.da_comm, 0, da_copy_of(source));
    return *this;
  }
  da_copy_local_from(source);
  return *this;
}

template <class T>
da<T>::~da() {
  da_free();
}

template <class T>
void da<T>::da_set_up(MPI_Comm comm, int extra_slabs) {
  // Every collective entry point creates an array first; a process that mixes two MPIs
  // stops here with a clear line instead of crashing in its first window creation.
  fentra_check_mpi_flavour();
  da_comm = comm;
  MPI_Comm_rank(comm, &da_rank);
  da_datatype = mpi_element_type<T>::create();
  da_extra_slabs = extra_slabs;
  MPI_Comm_size(comm, &da_n_ranks);
  MPI_Type_size(da_datatype, &da_element_size);
}

namespace da_memory {

// Window memory of at least this size is backed by transparent huge pages where the
// system offers them on request: fresh storage then costs one page fault per 2 MiB
// instead of one per 4 KiB, which for a large array costs more than a pass over it.
constexpr std::size_t huge_page_bytes = std::size_t(1) << 21;
constexpr std::size_t huge_page_threshold = 2 * huge_page_bytes;

// Advises the whole huge pages inside [base, base + bytes); memory outside them, and the
// allocation itself, are left as MPI_Alloc_mem made them.
inline void advise_huge_pages(void* base, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  if (bytes < huge_page_threshold) return;
  const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(base);
  const std::uintptr_t first = (begin + huge_page_bytes - 1) & ~(huge_page_bytes - 1);
  const std::uintptr_t end = (begin + bytes) & ~(huge_page_bytes - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)base;
  (void)bytes;
#endif
}

}  // namespace da_memory

namespace da_memory {

// Where the communicator's error handler returns errors (as mpi4py sets it) a failed
// allocation or window creation would otherwise go unnoticed and later transfers would
// work on memory no window covers; say so in one line.
inline void report_mpi_failure(const char* call, int code) {
  char text[MPI_MAX_ERROR_STRING];
  int length = 0;
  if (MPI_Error_string(code, text, &length) != MPI_SUCCESS) length = 0;
  fentra_report(std::string("ERROR in da_create:") + call + " failed (" +
                std::string(text, static_cast<std::size_t>(length)) +
                "); the array's elements cannot be reached");
}

}  // namespace da_memory

template <class T>
void da<T>::da_allocate_memory(int elements) {
  const MPI_Aint bytes = static_cast<MPI_Aint>(elements) * da_element_size;
  const int allocated = MPI_Alloc_mem(bytes, MPI_INFO_NULL, &da_data);
  if (allocated != MPI_SUCCESS) {
    da_memory::report_mpi_failure("MPI_Alloc_mem", allocated);
    da_data = nullptr;
  }
  if (da_data != nullptr) da_memory::advise_huge_pages(da_data, static_cast<std::size_t>(bytes));
}

template <class T>
void da<T>::da_create_window(int elements) {
  const MPI_Aint bytes = static_cast<MPI_Aint>(elements) * da_element_size;
  const int created = MPI_Win_create(da_data, da_data != nullptr ? bytes : 0, da_element_size,
                                     MPI_INFO_NULL, da_comm, &da_win);
  if (created != MPI_SUCCESS) {
    da_memory::report_mpi_failure("MPI_Win_create", created);
    da_win = MPI_WIN_NULL;
  }
}

// A shape whose counts do not fit (or are negative) is reported in one line and replaced by
// dimensions (0) without extra slabs: the array then holds no elements, exactly as if it
// had been created with dimensions (0), so that every later operation on it is safe.
// Dimensions are the same on every rank, so every rank takes the same path.
inline void da_accept_shape(const char* operation, std::vector<int>& dims, int& extra_slabs) {
  if (dims.empty()) dims.assign(1, 0);  // an array has at least one dimension
  const std::string problem = array_shape_problem(dims, extra_slabs);
  if (problem.empty()) return;
  fentra_report(std::string("ERROR in ") + operation + ":" + problem +
                "; the array holds no elements");
  dims.assign(1, 0);
  extra_slabs = 0;
}

template <class T>
int da<T>::da_create(std::vector<int> dims, MPI_Comm comm, int extra_slabs) {
  return da_create_initialised(std::move(dims), comm, extra_slabs, [](T*, int) {});
}

template <class T>
template <class Init>
int da<T>::da_create_initialised(std::vector<int> dims, MPI_Comm comm, int extra_slabs,
                                 Init init) {
  // Release what is still live: the placeholder window of a default-constructed array, or
  // the window of an array of no elements. An array already released by da_free holds no
  // window and is not released twice.
  if (da_win != MPI_WIN_NULL) da_free();
  da_accept_shape("da_create", dims, extra_slabs);
  da_set_up(comm, extra_slabs);
  da_total_size = accepted_element_count(dims);
  da_n_dims = static_cast<int>(dims.size());
  da_dims = std::move(dims);
  da_reserved = 0;
  da_last_slab = new int[da_n_ranks];
  slab_distribution::fill_last_slab_table(da_dims[0], da_n_ranks, extra_slabs, da_last_slab);
  da_local_slabs = slab_distribution::local_slabs(da_dims[0], da_n_ranks, da_rank);
  const int stored = da_stored_count();
  da_allocate_memory(stored);
  if (da_data != nullptr) init(da_data, da_local_count());
  da_create_window(stored);
  return -1;
}

template <class T>
int da<T>::da_internal_create(std::vector<int> dims, MPI_Comm comm, int extra_slabs) {
  da_accept_shape("da_internal_create", dims, extra_slabs);
  da_set_up(comm, extra_slabs);
  da_total_size = 0;
  da_n_dims = static_cast<int>(dims.size());
  da_dims = std::move(dims);
  da_reserved = 0;
  da_last_slab = new int[da_n_ranks]();
  da_local_slabs = da_dims[0] / da_n_ranks;
  da_allocate_memory(1);
  da_create_window(1);
  return -1;
}

template <class T>
void da<T>::da_free() {
  if (da_win != MPI_WIN_NULL) MPI_Win_free(&da_win);
  if (da_data != nullptr) {
    MPI_Free_mem(da_data);
    da_data = nullptr;
  }
  delete[] da_last_slab;
  da_last_slab = nullptr;
  mpi_element_type<T>::release(da_datatype);
}

template <class T>
int da<T>::da_stored_count() const {
  if (da_total_size == 0) return 0;
  const int slabs = da_local_slabs + (da_rank == da_n_ranks - 1 ? da_extra_slabs : 0);
  return da_elements_per_slab() * slabs;
}

template <class T>
void da<T>::da_copy_local_from(const da& source) {
  da_copy_of(source)(da_data, da_local_count());
}

template <class T>
void da<T>::da_distribution(int rank, int* first, int* last) const {
  const index_range slabs = da_layout().slabs_of(rank);
  *first = slabs.first;
  *last = slabs.last;
}

template <class T>
std::vector<int> da<T>::da_distribution(int rank) const {
  std::vector<int> range(2, 0);
  da_distribution(rank, &range[0], &range[1]);
  return range;
}

template <class T>
void da<T>::da_distribution_index(int rank, int* first, int* last) const {
  const index_range elements = da_layout().elements_of(rank);
  *first = elements.first;
  *last = elements.last;
}

template <class T>
std::vector<int> da<T>::da_distribution_index(int rank) const {
  std::vector<int> range(2, 0);
  da_distribution_index(rank, &range[0], &range[1]);
  return range;
}
