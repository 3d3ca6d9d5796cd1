/*
 * Puts counting wrappers in front of MPI entry points: each adjusts the tallies it concerns, does
 * the work through PMPI functions and returns the MPI result code by way of counted(). The tallies
 * are plain variables of the process, so they describe one rank and are read through the
 * mpi_counter functions. Block records link three wrappers: allocation enters an address, window
 * creation marks it, and freeing the memory removes it.
 */
#include "mpi_handle_counter.h"

#include <mpi.h>
#include <sched.h>

#include <unordered_map>
#include <utility>

namespace {
long windows = 0;
long datatypes = 0;
long call_count = 0;

// MPI_Alloc_mem blocks not yet freed, by address, and how many of them a window was
// created over (an MPI may hand out one address for several empty blocks). Only window
// memory is counted: an MPI implementation may allocate blocks of its own through the
// same entry point (Open MPI does, on the first one-sided transfer) and keep them.
struct blocks_at {
  // Goes above one only when several unfreed blocks share the address.
  long live = 0;
  // Stays at or below live: window creation stops at that bound and MPI_Free_mem restores it.
  long windowed = 0;
};
// The map is a function-local static, built on first use, so a wrapper called during another
// file's static initialization still finds it constructed.
std::unordered_map<void*, blocks_at>& memory_blocks() {
  static std::unordered_map<void*, blocks_at> blocks;
  return blocks;
}

std::function<void(const void*, long)>& window_observer() {
  static std::function<void(const void*, long)> observer;
  return observer;
}

// The PMPI call is this function's argument, so it has already returned when the count rises.
int counted(int result) {
  ++call_count;
  return result;
}
int created_type(int result) {
  ++datatypes;
  return counted(result);
}

// Completes a nonblocking collective, giving the processor away between polls. Test runs
// put more ranks than cores on a machine, and a rank that spins inside a blocking
// collective keeps the ranks it waits for from running.
int wait_yielding(MPI_Request* request) {
  // Polls go straight to PMPI_Test and are not counted, since their number depends on scheduling;
  // the whole wait adds one call. An error code also ends the loop, because done might then never
  // be set.
  int done = 0;
  int result = MPI_SUCCESS;
  while (!done && result == MPI_SUCCESS) {
    result = PMPI_Test(request, &done, MPI_STATUS_IGNORE);
    if (!done) sched_yield();
  }
  return result;
}
}  // namespace

namespace mpi_counter {
long live_windows() { return windows; }
long live_datatypes() { return datatypes; }
long live_memory_blocks() {
  long windowed = 0;
  // Blocks that never had a window add zero here, which leaves out memory MPI allocates for
  // itself.
  for (const auto& block : memory_blocks()) windowed += block.second.windowed;
  return windowed;
}
long calls() { return call_count; }
void observe_window_creation(std::function<void(const void* base, long bytes)> observer) {
  window_observer() = std::move(observer);
}
}  // namespace mpi_counter

extern "C" {

int MPI_Win_create(void* base, MPI_Aint size, int disp_unit, MPI_Info info, MPI_Comm comm,
                   MPI_Win* win) {
  ++windows;
  // Runs after the window tally rises but before the call tally does, so an observer reading both
  // sees the new window and not yet its call.
  if (window_observer()) window_observer()(base, static_cast<long>(size));
  // Uses find, not operator[], so a window over memory from elsewhere creates no record.
  const auto block = memory_blocks().find(base);
  // The bound keeps a second window over one block from counting it twice: with live 1 and
  // windowed 1 nothing changes, while two empty blocks at one address can reach 2 and 2.
  if (block != memory_blocks().end() && block->second.windowed < block->second.live)
    ++block->second.windowed;
  return counted(PMPI_Win_create(base, size, disp_unit, info, comm, win));
}

int MPI_Win_free(MPI_Win* win) {
  // Leaves the block records alone: memory under a freed window still counts as live until
  // MPI_Free_mem.
  --windows;
  return counted(PMPI_Win_free(win));
}

int MPI_Type_contiguous(int count, MPI_Datatype oldtype, MPI_Datatype* newtype) {
  return created_type(PMPI_Type_contiguous(count, oldtype, newtype));
}

int MPI_Type_vector(int count, int blocklength, int stride, MPI_Datatype oldtype,
                    MPI_Datatype* newtype) {
  return created_type(PMPI_Type_vector(count, blocklength, stride, oldtype, newtype));
}

int MPI_Type_create_struct(int count, const int blocklengths[], const MPI_Aint displacements[],
                           const MPI_Datatype types[], MPI_Datatype* newtype) {
  return created_type(PMPI_Type_create_struct(count, blocklengths, displacements, types, newtype));
}

int MPI_Type_create_resized(MPI_Datatype oldtype, MPI_Aint lb, MPI_Aint extent,
                            MPI_Datatype* newtype) {
  return created_type(PMPI_Type_create_resized(oldtype, lb, extent, newtype));
}

// A duplicate is a handle of its own that needs its own MPI_Type_free, so it counts like a new
// type.
int MPI_Type_dup(MPI_Datatype oldtype, MPI_Datatype* newtype) {
  return created_type(PMPI_Type_dup(oldtype, newtype));
}

int MPI_Type_free(MPI_Datatype* type) {
  --datatypes;
  return counted(PMPI_Type_free(type));
}

int MPI_Type_commit(MPI_Datatype* type) { return counted(PMPI_Type_commit(type)); }

int MPI_Type_size(MPI_Datatype type, int* size) { return counted(PMPI_Type_size(type, size)); }

int MPI_Type_get_extent(MPI_Datatype type, MPI_Aint* lb, MPI_Aint* extent) {
  return counted(PMPI_Type_get_extent(type, lb, extent));
}

int MPI_Alloc_mem(MPI_Aint size, MPI_Info info, void* baseptr) {
  // Allocation comes first because the address that keys the record is known only afterwards. The
  // parameter is declared void* but points to the caller's pointer, hence the cast.
  const int result = PMPI_Alloc_mem(size, info, baseptr);
  void* const block = *static_cast<void**>(baseptr);
  if (block != nullptr) ++memory_blocks()[block].live;  // an empty block may come back null
  return counted(result);
}

int MPI_Free_mem(void* base) {
  const auto block = memory_blocks().find(base);
  if (block != memory_blocks().end()) {
    blocks_at& at = block->second;
    --at.live;
    // Nothing tells which of several blocks at one address is being freed, so windowed drops only
    // when it would exceed live: from live 2 and windowed 1, the first free leaves 1 and 1, the
    // second 0 and 0, and the record goes.
    if (at.windowed > at.live) at.windowed = at.live;
    if (at.live <= 0) memory_blocks().erase(block);
  }
  return counted(PMPI_Free_mem(base));
}

int MPI_Comm_rank(MPI_Comm comm, int* rank) { return counted(PMPI_Comm_rank(comm, rank)); }

int MPI_Comm_size(MPI_Comm comm, int* size) { return counted(PMPI_Comm_size(comm, size)); }

int MPI_Win_lock(int lock_type, int rank, int assert, MPI_Win win) {
  return counted(PMPI_Win_lock(lock_type, rank, assert, win));
}

int MPI_Win_unlock(int rank, MPI_Win win) { return counted(PMPI_Win_unlock(rank, win)); }

int MPI_Get(void* origin, int origin_count, MPI_Datatype origin_type, int target_rank,
            MPI_Aint target_disp, int target_count, MPI_Datatype target_type, MPI_Win win) {
  return counted(PMPI_Get(origin, origin_count, origin_type, target_rank, target_disp,
                          target_count, target_type, win));
}

int MPI_Put(const void* origin, int origin_count, MPI_Datatype origin_type, int target_rank,
            MPI_Aint target_disp, int target_count, MPI_Datatype target_type, MPI_Win win) {
  return counted(PMPI_Put(origin, origin_count, origin_type, target_rank, target_disp,
                          target_count, target_type, win));
}

// Started through the PMPI name and finished by polling, yet it counts as one call, like a plain
// barrier.
int MPI_Barrier(MPI_Comm comm) {
  MPI_Request request;
  PMPI_Ibarrier(comm, &request);
  return counted(wait_yielding(&request));
}

// MPI_IN_PLACE passes through unchanged, as the nonblocking form accepts it too. Both buffers stay
// in use until the wait returns.
int MPI_Allreduce(const void* sendbuf, void* recvbuf, int count, MPI_Datatype type, MPI_Op op,
                  MPI_Comm comm) {
  MPI_Request request;
  PMPI_Iallreduce(sendbuf, recvbuf, count, type, op, comm, &request);
  return counted(wait_yielding(&request));
}

int MPI_Finalized(int* flag) { return counted(PMPI_Finalized(flag)); }

}  // extern "C"
