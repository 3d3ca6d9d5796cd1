// Sums of two arrays of one dimension list whose communicators differ: the same ranks in the
// same order (the same handle, a duplicate) pair local elements; any other order or group is
// reported as distributed differently, on every rank alike, with zeros.
#include <gtest/gtest.h>
#include <mpi.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/array/da.h"
#include "tests/support/messages.h"
#include "tests/support/test_support.h"

namespace {

using fentra_test::rank;
using fentra_test::size;

struct owned_comm {
  MPI_Comm comm = MPI_COMM_NULL;
  explicit owned_comm(const std::function<void(MPI_Comm*)>& make) { make(&comm); }
  ~owned_comm() { MPI_Comm_free(&comm); }
};

// An array of n elements on comm whose element g is scale * g.
da<double> ramp(int n, MPI_Comm comm, double scale) {
  da<double> a;
  a.da_create({n}, comm, 0);
  const int first = a.da_distribution_index(a.da_rank)[0];
  for (int i = 0; i < a.da_local_count(); ++i) a.da_set(i, scale * (first + i));
  return a;
}

TEST(SumCommunicators, PairsOnlyOverTheSameRankOrder) {
  const int n = 2 * size() + 1;
  const mpi_counter::snapshot before;
  {
    owned_comm duplicate([](MPI_Comm* c) { MPI_Comm_dup(MPI_COMM_WORLD, c); });
    owned_comm reversed([](MPI_Comm* c) { MPI_Comm_split(MPI_COMM_WORLD, 0, size() - rank(), c); });
    owned_comm rotated(
        [](MPI_Comm* c) { MPI_Comm_split(MPI_COMM_WORLD, 0, (rank() + 1) % size(), c); });
    struct comm_case {
      std::string label;
      MPI_Comm comm;
      bool paired;  // the same ranks in the same order as MPI_COMM_WORLD
    };
    const bool one_rank = size() == 1;
    const std::vector<comm_case> cases = {
        {"the same communicator", MPI_COMM_WORLD, true},
        {"a duplicate", duplicate.comm, true},
        {"reversed ranks", reversed.comm, one_rank},
        {"rotated ranks", rotated.comm, one_rank},
        {"MPI_COMM_SELF", MPI_COMM_SELF, one_rank},
    };
    const da<double> u = ramp(n, MPI_COMM_WORLD, 1.0);
    for (const comm_case& c : cases) {
      SCOPED_TRACE(c.label);
      // On MPI_COMM_SELF every rank holds the whole array; its local elements are 0, 1, ...
      const da<double> v = ramp(n, c.comm, 100.0);
      fentra_test::stderr_capture err;
      const da<double> r = u + v;
      EXPECT_EQ(err.lines(), c.paired ? std::vector<std::string>{}
                                      : std::vector<std::string>{
                                            fentra_test::messages::distributed_differently});
      const int first = u.da_distribution_index(rank())[0];
      for (int i = 0; i < u.da_local_count(); ++i)
        EXPECT_EQ(r.da_get_access(i), c.paired ? 101.0 * (first + i) : 0.0) << "local element " << i;
    }
  }
  fentra_test::expect_nothing_left(before);
}

}  // namespace
