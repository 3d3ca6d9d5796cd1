#include "catalogue/job/outcome.h"

#include <unistd.h>

#include <climits>
#include <vector>

#include "catalogue/job/idle_wait.h"

outcome broadcast(const outcome& from_root, int root, MPI_Comm comm) {
  int header[2] = {from_root.status, static_cast<int>(from_root.message.size())};
  MPI_Bcast(header, 2, MPI_INT, root, comm);
  std::vector<char> text(from_root.message.begin(), from_root.message.end());
  text.resize(header[1]);
  if (header[1] > 0) MPI_Bcast(text.data(), header[1], MPI_CHAR, root, comm);
  return {header[0], std::string(text.begin(), text.end())};
}

outcome agree(const outcome& local, MPI_Comm comm) {
  int rank = 0;
  MPI_Comm_rank(comm, &rank);
  // Ranks often wait here for one still at work (reserving, writing): see idle_wait.h.
  const int first_failed = lowest_over_ranks(local.ok() ? INT_MAX : rank, comm);
  if (first_failed == INT_MAX) return outcome::success();
  return broadcast(local, first_failed, comm);
}

void report_failure(const outcome& failed, const char* program) {
  std::string line = std::string(program) + ": " + failed.message;
  if (failed.status == outcome::usage_status) line += "; see --help";
  line += '\n';
  // One write, so that the line reaches the terminal or log whole.
  const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
  (void)written;
}
