#ifndef FENTRA_ARRAY_DA_H
#define FENTRA_ARRAY_DA_H

#include <mpi.h>

#include <algorithm>
#include <vector>

#include "framework/array/element_types.h"
#include "framework/array/promote_trait.h"
#include "framework/array/slab_distribution.h"

// da<T>: an N-dimensional array whose first dimension is split into contiguous blocks of
// slabs, one block per rank of a communicator. Each rank keeps its block in memory from
// MPI_Alloc_mem exposed through an MPI window, so that any rank can read or write any
// element with one-sided transfers. Creation, copy, re-creating assignment and release are
// collective over the array's communicator; the default constructor over FENTRA_COMM.
//
// Element types: double, float, int, Vector3, char, Vector2, fftw_complex.
//
// Example: a 100 x 3 array of doubles over the ranks of FENTRA_COMM, rows 10 to 11 read.
// \code{.cpp}
// da<double> a;
// a.da_create({100, 3}, FENTRA_COMM, 0);
// double rows[6];
// a.da_get(30, 35, rows);
// \endcode
template <class T>
class da {
 public:
  // ---- Members (the order is part of the interface) ----
  int da_total_size = 0;        // product of the dimensions; extra slabs not counted
  int da_local_slabs = 0;       // this rank's share of the first dimension, extra slabs not counted
  int da_n_dims = 0;            // length of da_dims
  int da_n_ranks = 0;           // size of da_comm
  int da_element_size = 0;      // bytes per element (MPI_Type_size of da_datatype)
  int da_rank = 0;              // this process's rank in da_comm
  int* da_last_slab = nullptr;  // [da_n_ranks]: last slab of each rank, same on every rank
  int da_extra_slabs = 0;       // slabs the last rank holds beyond the end of the first dimension
  int da_reserved = 0;
  std::vector<int> da_dims;     // dimension lengths, the distributed one first
  MPI_Comm da_comm = MPI_COMM_NULL;             // borrowed, never freed
  MPI_Datatype da_datatype = MPI_DATATYPE_NULL;  // owned for the composite element types
  MPI_Win da_win = MPI_WIN_NULL;                 // displacement unit: one element
  T* da_data = nullptr;                          // this rank's slabs (and extra slabs) in global order

  // ---- Creation, copy, assignment and release (collective) ----
  da();                            // one-element placeholder of dimensions (0) on FENTRA_COMM
  da(const da& source);            // same dimensions, communicator and split; local slabs copied
  da(da&& source) noexcept;        // takes over the window; makes no MPI call
  da& operator=(const da& source);  // local copy when dimensions and communicator match
  ~da();                           // da_free()

  int da_create(std::vector<int> dims, MPI_Comm comm, int extra_slabs);           // returns -1
  // As da_create, with init(storage, count) run on this rank's share of the elements
  // (count of them, extra slabs not counted) before the window is created. Window creation
  // is collective, so no rank can reach the new storage before its owner has set it.
  template <class Init>
  int da_create_initialised(std::vector<int> dims, MPI_Comm comm, int extra_slabs, Init init);
  int da_internal_create(std::vector<int> dims, MPI_Comm comm, int extra_slabs);  // returns -1
  void da_free();  // releases the window and the memory; collective

  // ---- Shape and distribution (local, no communication) ----
  int da_size() const { return da_total_size; }
  // The dimension lengths.
  std::vector<int> da_get_dimensions() const { return da_dims; }
  // First and last slab that rank holds (extra slabs of the last rank included).
  void da_distribution(int rank, int* first, int* last) const;
  // {first, last} slab that rank holds.
  std::vector<int> da_distribution(int rank) const;
  // First and last global element index that rank holds.
  void da_distribution_index(int rank, int* first, int* last) const;
  // {first, last} global element index that rank holds.
  std::vector<int> da_distribution_index(int rank) const;

  // The one answer to "who owns what" for this array.
  slab_distribution da_layout() const {
    return slab_distribution(da_last_slab, da_n_ranks, da_elements_per_slab());
  }
  // Elements in one slab of the first dimension.
  int da_elements_per_slab() const {
    return slab_distribution::elements_per_slab(da_total_size, da_dims);
  }
  // Elements of this rank's share of the first dimension (extra slabs not counted).
  int da_local_count() const { return da_elements_per_slab() * da_local_slabs; }
  // Elements this rank stores, extra slabs of the last rank included.
  int da_stored_count() const;

  // ---- Element access and one-sided transfers ----
  T da_get_access(int local_index) const;
  void da_set(int local_index, T value);  // writes one element of this rank's memory; local
  int da_get(int first, int last, T* buffer) const;  // 0, or -1 when rejected
  int da_put(int first, int last, T* buffer);        // 0, or -1 when rejected
  // Writes the block between the lower and upper corners (included), row-major: 0, or -1
  // when rejected.
  int da_put(std::vector<int> lower, std::vector<int> upper, T* buffer);
  int da_putF(std::vector<int> lower, std::vector<int> upper, T* buffer);  // always 0
  int da_fill(T value);                                                     // always -1; collective

  // ---- Element-wise sums; the result is distributed like this array ----
  template <class U>
  da<typename promote_trait<T, U>::T_promote> operator+(const da<U>& v) const;
  // The sum with one number s at every element.
  template <class U>
  da<typename promote_trait<T, U>::T_promote> operator+(U s) const;

 private:
  void da_set_up(MPI_Comm comm, int extra_slabs);
  void da_allocate_memory(int elements);
  void da_create_window(int elements);
  void da_copy_local_from(const da& source);
  // The initialisation that copies source's local elements (as many as both hold).
  static auto da_copy_of(const da& source) {
    return [&source](T* storage, int count) {
      const int n = std::min(count, source.da_local_count());
      if (n > 0) std::copy_n(source.da_data, n, storage);
    };
  }
  int da_transfer(int first, int last, T* buffer, bool is_put, const char* operation) const;
  bool da_valid_block(const std::vector<int>& lower, const std::vector<int>& upper) const;
};

#include "framework/array/detail/da_storage.h"
#include "framework/array/detail/da_transfer.h"
#include "framework/array/detail/da_sum.h"

#endif
