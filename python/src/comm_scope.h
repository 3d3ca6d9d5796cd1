#ifndef FENTRA_PYTHON_COMM_SCOPE_H
#define FENTRA_PYTHON_COMM_SCOPE_H

#include <mpi.h>

#include "host/fentra_comm.h"

// The library works on FENTRA_COMM. A call from Python names its own communicator: it is
// FENTRA_COMM for the call, and whatever FENTRA_COMM was before comes back afterwards.
class fentra_comm_scope {
 public:
  explicit fentra_comm_scope(MPI_Comm comm) : previous_(FENTRA_COMM) { FENTRA_COMM = comm; }
  ~fentra_comm_scope() { FENTRA_COMM = previous_; }
  fentra_comm_scope(const fentra_comm_scope&) = delete;
  fentra_comm_scope& operator=(const fentra_comm_scope&) = delete;

 private:
  MPI_Comm previous_;
};

#endif
