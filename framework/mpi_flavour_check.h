#ifndef FENTRA_FRAMEWORK_MPI_FLAVOUR_CHECK_H
#define FENTRA_FRAMEWORK_MPI_FLAVOUR_CHECK_H

#include <mpi.h>

// One build of the library uses one MPI, and a program must use the same one: MPICH and
// Open MPI differ in their handles and their ABI, so a mix links without a word and then
// fails inside MPI. Two guards catch a mix.

// At compile time: the build's pkg-config module and CMake package define which MPI the
// library was built with; the mpi.h this program sees must be that MPI's.
#if defined(FENTRA_LIBRARY_MPI_MPICH) && !defined(MPICH_VERSION)
#error "libfentracosmology was built with MPICH: compile with mpicxx.mpich (pkg-config fentracosmology-mpich, or find_package(FentraCosmology-mpich))"
#elif defined(FENTRA_LIBRARY_MPI_OPENMPI) && !defined(OPEN_MPI)
#error "libfentracosmology was built with Open MPI: compile with mpicxx.openmpi (pkg-config fentracosmology-openmpi, or find_package(FentraCosmology-openmpi))"
#endif

// At run time, at the first creation of a distributed array: the library compares the MPI
// the process runs with (MPI_Get_library_version) and the mpi.h the calling code was
// compiled with against the MPI it was built with. On a mismatch every rank writes one line
// naming both and exits with status fentra_mixed_mpi_exit_status, before any MPI call that
// could crash. Declared weak so that code built from these headers without linking the
// library (the host framework core) still links; it is checked once the library is loaded.
#if defined(OPEN_MPI)
#define FENTRA_COMPILED_MPI "openmpi"
#elif defined(MPICH_VERSION)
#define FENTRA_COMPILED_MPI "mpich"
#else
#define FENTRA_COMPILED_MPI ""
#endif

constexpr int fentra_mixed_mpi_exit_status = 78;  // EX_CONFIG: the program is set up wrongly

void fentra_require_library_mpi(const char* compiled_mpi) __attribute__((weak));

inline void fentra_check_mpi_flavour() {
  if (fentra_require_library_mpi != nullptr) fentra_require_library_mpi(FENTRA_COMPILED_MPI);
}

#endif
