#ifndef FENTRA_CATALOGUE_JOB_IDLE_WAIT_H
#define FENTRA_CATALOGUE_JOB_IDLE_WAIT_H

#include <mpi.h>

// Waits for a nonblocking MPI operation, sleeping between polls of MPI's progress. MPICH
// over UCX polls without pause inside a blocking call, so ranks that wait long for others
// (for rank 0's reservation of the output's room, a second or more on a memory file
// system; for the slowest rank's write, writes to one file being taken in turn) would
// each keep a core busy doing nothing: with the ranks filling the cores, the cores the
// awaited work, the ranks' conversion threads and any other job of the machine need.
void wait_while_idle(MPI_Request& request);

// The lowest of value over the ranks of comm, on every rank, waited for as above.
// Collective.
int lowest_over_ranks(int value, MPI_Comm comm);

#endif
