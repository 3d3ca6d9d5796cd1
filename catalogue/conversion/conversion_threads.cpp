#include "catalogue/conversion/conversion_threads.h"

#include <sched.h>

#include <algorithm>

namespace {

int processors_available() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
  return std::max(CPU_COUNT(&set), 1);
}

// Ranks of comm on this host.
int ranks_on_host(MPI_Comm comm) {
  MPI_Comm host = MPI_COMM_NULL;
  MPI_Comm_split_type(comm, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &host);
  int ranks = 1;
  MPI_Comm_size(host, &ranks);
  MPI_Comm_free(&host);
  return ranks;
}

}  // namespace

int default_conversion_threads(MPI_Comm comm) {
  const int local_ranks = ranks_on_host(comm);
  const int share = processors_available() / std::max(local_ranks, 1) - 1;
  int threads = std::clamp(share, 1, max_conversion_threads);
  // Every rank converts with the same count, so that the ranks keep the same pace.
  MPI_Allreduce(MPI_IN_PLACE, &threads, 1, MPI_INT, MPI_MIN, comm);
  return threads;
}

bool threads_outnumber_processors(MPI_Comm comm, int threads_per_rank) {
  int outnumber = ranks_on_host(comm) * threads_per_rank > processors_available() ? 1 : 0;
  MPI_Allreduce(MPI_IN_PLACE, &outnumber, 1, MPI_INT, MPI_MAX, comm);
  return outnumber == 1;
}
