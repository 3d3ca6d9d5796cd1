#ifndef FENTRA_TESTS_MPI_HANDLE_COUNTER_H
#define FENTRA_TESTS_MPI_HANDLE_COUNTER_H

// Test-only PMPI layer: the test executable defines the MPI functions below and forwards
// them to PMPI_*, counting live windows, live derived datatypes (counted at their
// constructors, not at commit), live blocks of MPI_Alloc_mem memory that a window was
// created over, and every call the library makes. The executable exports
// them, so calls made inside the shared libraries are counted too. Barriers and
// reductions wait by polling and yielding, so oversubscribed ranks do not starve each other.
#include <functional>

namespace mpi_counter {

long live_windows();
long live_datatypes();
long live_memory_blocks();  // MPI_Alloc_mem blocks under a window, not yet freed
long calls();  // every wrapped MPI call so far

// Called with the base address and size in bytes of every window just before MPI creates
// it (while the observer is set), so a test can see what the memory holds at that moment.
// An empty function observes nothing.
void observe_window_creation(std::function<void(const void* base, long bytes)> observer);

// Snapshot for "this operation leaves nothing behind" and "makes no MPI call" checks.
struct snapshot {
  long windows = live_windows();
  long datatypes = live_datatypes();
  long memory_blocks = live_memory_blocks();
  long call_count = calls();
  long windows_added() const { return live_windows() - windows; }
  long datatypes_added() const { return live_datatypes() - datatypes; }
  long memory_blocks_added() const { return live_memory_blocks() - memory_blocks; }
  long calls_made() const { return calls() - call_count; }
};

}  // namespace mpi_counter

#endif
