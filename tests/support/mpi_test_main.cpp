// GoogleTest main for MPI tests: every rank runs every test; only rank 0 prints the
// progress. After each test the ranks' results are gathered, so a failure on any rank
// fails the test on rank 0, which names the failing ranks; the run's exit code is the
// same on every rank.
#include <gtest/gtest.h>
#include <mpi.h>

#include <sched.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

int world_rank() {
  int rank = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  return rank;
}

int world_size() {
  int size = 0;
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  return size;
}

// Prints assertion failures of ranks other than 0 to their standard error, with the rank.
class rank_failure_printer : public testing::EmptyTestEventListener {
  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (!result.failed()) return;
    std::fprintf(stderr, "[rank %d] %s:%d: Failure\n%s\n", world_rank(),
                 result.file_name() ? result.file_name() : "?", result.line_number(),
                 result.summary());
    std::fflush(stderr);
  }
};

// Reduces each test's outcome over the ranks; rank 0 reports ranks that failed.
class rank_result_reducer : public testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const testing::TestInfo& info) override {
    int failed = info.result()->Failed() ? 1 : 0;
    std::vector<int> all(world_size(), 0);
    MPI_Request request;
    MPI_Igather(&failed, 1, MPI_INT, all.data(), 1, MPI_INT, 0, MPI_COMM_WORLD, &request);
    for (int done = 0; !done;) {  // yield while waiting: test runs oversubscribe the cores
      MPI_Test(&request, &done, MPI_STATUS_IGNORE);
      if (!done) sched_yield();
    }
    if (world_rank() != 0) return;
    std::string ranks;
    for (std::size_t r = 0; r < all.size(); ++r)
      if (all[r]) ranks += (ranks.empty() ? "" : ", ") + std::to_string(r);
    if (!ranks.empty()) {
      ++failed_tests_;
      std::printf("[  FAILED  ] %s.%s on rank(s) %s of %d\n", info.test_suite_name(), info.name(),
                  ranks.c_str(), world_size());
      std::fflush(stdout);
    }
  }
  int failed_tests() const { return failed_tests_; }

 private:
  int failed_tests_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  MPI_Init(&argc, &argv);
  testing::InitGoogleTest(&argc, argv);

  testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
  if (world_rank() != 0) {
    delete listeners.Release(listeners.default_result_printer());
    listeners.Append(new rank_failure_printer);
  }
  auto* reducer = new rank_result_reducer;
  listeners.Append(reducer);

  const int local = RUN_ALL_TESTS();
  int any_failed = local != 0 || reducer->failed_tests() != 0;
  MPI_Allreduce(MPI_IN_PLACE, &any_failed, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD);
  if (world_rank() == 0)
    std::printf("%s on %d rank(s)\n", any_failed ? "FAILED" : "PASSED", world_size());
  MPI_Finalize();
  return any_failed ? 1 : 0;
}
