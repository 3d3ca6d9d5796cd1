#ifndef FENTRA_HOST_FENTRA_COMM_H
#define FENTRA_HOST_FENTRA_COMM_H

#include <mpi.h>

// The framework's global communicator. It starts as MPI_COMM_WORLD; a host that runs the
// framework on a sub-communicator sets it after MPI_Init and before the first call. It is
// read at every use, never cached.
extern MPI_Comm FENTRA_COMM;

#endif
