#ifndef FENTRA_CATALOGUE_JOB_IDLE_WAIT_H
#define FENTRA_CATALOGUE_JOB_IDLE_WAIT_H

#include <mpi.h>

// Whether the waits below sleep between polls of MPI's progress (off at first: they poll
// without pause, as a blocking call does). MPICH over UCX polls without pause inside a
// blocking call, so ranks that wait long for others (for rank 0's reservation of the
// output's room, a second or more on a memory file system; for the slowest rank's write,
// writes to one file being taken in turn) each keep a core busy doing nothing. That costs
// nothing while cores are spare; once the ranks and their threads fill the cores, those
// are the cores the awaited work, the conversion threads and any other job need. A sleep
// costs its wake-up, and on 4 ranks of 15 cores the sleeping runs measured slower.
void sleep_while_waiting(bool sleep);

// Waits for a nonblocking MPI operation, as set above.
void wait_for(MPI_Request& request);

// The lowest of value over the ranks of comm, on every rank, waited for as above.
// Collective.
int lowest_over_ranks(int value, MPI_Comm comm);

#endif
