#include "catalogue/job/idle_wait.h"

#include <time.h>

#include <atomic>

namespace {

// Short beside the waits sleeping is for (tenths of a second and more), long beside one
// poll.
constexpr long poll_interval_ns = 100000;

std::atomic<bool> sleeping{false};

}  // namespace

void sleep_while_waiting(bool sleep) { sleeping = sleep; }

void wait_for(MPI_Request& request) {
  if (!sleeping) {
    MPI_Wait(&request, MPI_STATUS_IGNORE);
    return;
  }
  int done = 0;
  MPI_Test(&request, &done, MPI_STATUS_IGNORE);
  const timespec pause = {0, poll_interval_ns};
  while (!done) {
    ::nanosleep(&pause, nullptr);
    MPI_Test(&request, &done, MPI_STATUS_IGNORE);
  }
}

int lowest_over_ranks(int value, MPI_Comm comm) {
  int lowest = value;
  MPI_Request request = MPI_REQUEST_NULL;
  MPI_Iallreduce(&value, &lowest, 1, MPI_INT, MPI_MIN, comm, &request);
  wait_for(request);
  return lowest;
}
