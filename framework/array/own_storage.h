#ifndef FENTRA_ARRAY_OWN_STORAGE_H
#define FENTRA_ARRAY_OWN_STORAGE_H

#include <mpi.h>

#include "framework/array/da.h"

// Plain loads and stores on the elements a rank stores of a da<T>, inside an exclusive
// lock epoch on the rank's own window that lasts as long as this object. The windows sit
// on MPI_Alloc_mem memory, for which MPICH and Open MPI give the unified memory model:
// inside the epoch the rank's own storage is the window's public copy, so what is stored
// here is what a later MPI_Get of another rank reads. The lock carries MPI_MODE_NOCHECK,
// as every transfer does: callers guarantee that no other rank touches this storage while
// one of them writes.
template <class T>
class own_storage {
 public:
  explicit own_storage(const da<T>& array) : array_(array) {
    MPI_Win_lock(MPI_LOCK_EXCLUSIVE, array_.da_rank, MPI_MODE_NOCHECK, array_.da_win);
  }
  ~own_storage() { MPI_Win_unlock(array_.da_rank, array_.da_win); }
  own_storage(const own_storage&) = delete;
  own_storage& operator=(const own_storage&) = delete;

  // Local index i holds the rank's i-th stored element, in global order.
  T* data() const { return array_.da_data; }

 private:
  const da<T>& array_;
};

#endif
