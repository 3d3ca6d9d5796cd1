#ifndef FENTRA_BENCH_TIMING_H
#define FENTRA_BENCH_TIMING_H

#include <mpi.h>

#include <algorithm>
#include <limits>

#include "host/fentra_comm.h"

// Timing of the benchmarks' collective steps on FENTRA_COMM. Every rank calls these.

// This process's rank in FENTRA_COMM.
inline int my_rank() {
  int rank = 0;
  MPI_Comm_rank(FENTRA_COMM, &rank);
  return rank;
}

// Wall time of one step, the slowest rank's (the same on every rank): the ranks start
// together, and each one's time is reduced to the largest.
template <class Step>
double timed(Step step) {
  MPI_Barrier(FENTRA_COMM);
  const double start = MPI_Wtime();
  step();
  double seconds = MPI_Wtime() - start;
  MPI_Allreduce(MPI_IN_PLACE, &seconds, 1, MPI_DOUBLE, MPI_MAX, FENTRA_COMM);
  return seconds;
}

// The fastest of `repetitions` timed runs of a step: on a machine that runs other work
// the fastest run is the one least disturbed by it.
template <class Step>
double fastest_seconds(int repetitions, Step step) {
  double fastest = std::numeric_limits<double>::infinity();
  for (int r = 0; r < repetitions; ++r) fastest = std::min(fastest, timed(step));
  return fastest;
}

#endif
