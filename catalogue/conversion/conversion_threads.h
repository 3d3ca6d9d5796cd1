#ifndef FENTRA_CATALOGUE_CONVERSION_CONVERSION_THREADS_H
#define FENTRA_CATALOGUE_CONVERSION_CONVERSION_THREADS_H

#include <mpi.h>

// Threads each rank converts its blocks with, unless told: the processors this process may
// run on, shared among the ranks of its host, less one for the thread that reads and
// writes; at least one, at most max_conversion_threads. Collective.
constexpr int max_conversion_threads = 4;
int default_conversion_threads(MPI_Comm comm);

// Whether, on some host, the ranks of comm running threads_per_rank threads each outnumber
// the processors they may run on: a rank that waits by polling then takes a processor
// another thread needs. The same answer on every rank. Collective.
bool threads_outnumber_processors(MPI_Comm comm, int threads_per_rank);

#endif
