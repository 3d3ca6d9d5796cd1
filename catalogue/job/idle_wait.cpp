#include "catalogue/job/idle_wait.h"

#include <time.h>

namespace {

// Short beside the waits this is for (milliseconds to seconds), long beside one poll.
constexpr long poll_interval_ns = 100000;

}  // namespace

void wait_while_idle(MPI_Request& request) {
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
  wait_while_idle(request);
  return lowest;
}
