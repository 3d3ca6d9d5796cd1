// The PMPI counters of the test support, for a Python process that preloads this library:
// plain C names that ctypes finds.
#include "mpi_handle_counter.h"

extern "C" long fentra_live_windows() { return mpi_counter::live_windows(); }
extern "C" long fentra_live_datatypes() { return mpi_counter::live_datatypes(); }
