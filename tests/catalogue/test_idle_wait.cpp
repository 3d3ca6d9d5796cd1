// The tool's waits, polling without pause and sleeping between polls: lowest_over_ranks
// gives every rank the lowest value, and no rank has it before the last one has come. Each
// rank in turn comes late (it sleeps first) with the lowest value and notes when it came,
// by the host's monotonic clock, which every process of one host shares.
#include <gtest/gtest.h>
#include <mpi.h>
#include <sched.h>
#include <time.h>

#include <climits>
#include <cstdint>

#include "catalogue/conversion/conversion_threads.h"
#include "catalogue/job/idle_wait.h"
#include "catalogue/job/outcome.h"
#include "test_support.h"

namespace {

constexpr long late_by_ns = 20000000;  // long beside the waits' polls

long long now_ns() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void come_late() {
  const timespec pause = {0, late_by_ns};
  ::nanosleep(&pause, nullptr);
}

// Every test runs with the waits polling and with them sleeping.
class IdleWait : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { sleep_while_waiting(GetParam()); }
  void TearDown() override { sleep_while_waiting(false); }
};

TEST_P(IdleWait, EveryRankHasTheLowestValueOnlyOnceTheLateRankCame) {
  const int rank = fentra_test::rank();
  for (int late = 0; late < fentra_test::size(); ++late) {
    long long came = 0;
    if (rank == late) {
      come_late();
      came = now_ns();
    }
    const int lowest = lowest_over_ranks(rank == late ? -1 : rank, MPI_COMM_WORLD);
    const long long left = now_ns();
    MPI_Bcast(&came, 1, MPI_LONG_LONG, late, MPI_COMM_WORLD);
    EXPECT_EQ(lowest, -1) << "late rank " << late;
    EXPECT_GE(left, came) << "late rank " << late;
  }
}

TEST_P(IdleWait, AgreementWaitsForALateFailure) {
  // The last rank fails late: every rank, the early ones asleep meanwhile, has its message.
  const int last = fentra_test::size() - 1;
  outcome local = outcome::success();
  if (fentra_test::rank() == last) {
    come_late();
    local = outcome::failure("late failure");
  }
  const outcome agreed = agree(local, MPI_COMM_WORLD);
  EXPECT_EQ(agreed.status, outcome::failure_status);
  EXPECT_EQ(agreed.message, "late failure");
}

TEST_P(IdleWait, WaitsOnASplitCommunicator) {
  // Two halves wait apart; the late rank of each half holds back its own half only.
  MPI_Comm half = MPI_COMM_NULL;
  MPI_Comm_split(MPI_COMM_WORLD, fentra_test::rank() % 2, fentra_test::rank(), &half);
  int rank_in_half = 0;
  MPI_Comm_rank(half, &rank_in_half);
  long long came = 0;
  if (rank_in_half == 0) {
    come_late();
    came = now_ns();
  }
  const int lowest = lowest_over_ranks(rank_in_half == 0 ? INT_MIN : rank_in_half, half);
  const long long left = now_ns();
  MPI_Bcast(&came, 1, MPI_LONG_LONG, 0, half);
  EXPECT_EQ(lowest, INT_MIN);
  EXPECT_GE(left, came);
  MPI_Comm_free(&half);
}

// Whether the tool's waits sleep: a rank with more threads than its processors always
// outnumbers them, one with none never; the answer is every rank's.
TEST(WaitPolicy, ThreadsOutnumberProcessorsAtTheEdges) {
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
  const int processors = CPU_COUNT(&set);
  EXPECT_TRUE(threads_outnumber_processors(MPI_COMM_WORLD, processors + 1));
  EXPECT_FALSE(threads_outnumber_processors(MPI_COMM_WORLD, 0));
}

INSTANTIATE_TEST_SUITE_P(PollingAndSleeping, IdleWait, testing::Bool());

}  // namespace
