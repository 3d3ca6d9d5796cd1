// The batches' threads (cosmology/quantities/batch_workers.h): work that waits for them
// runs on as many threads at once as asked, the caller among them; work that does not is
// not held up by a helper that never starts; the helpers are kept from call to call; a
// call from inside work or from another thread while one runs, a call of more threads than
// are kept, and a call in a child of fork, start threads of their own and finish.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "cosmology/quantities/batch_workers.h"

namespace {

using fentra::kept_helpers_at_most;

// Long enough for any loaded machine; only a call that never gathers its threads waits it.
constexpr auto gathering_deadline = std::chrono::seconds(60);

long thread_id() { return static_cast<long>(syscall(SYS_gettid)); }

// One call's threads: each arrives, then waits until `expected` have (or the deadline).
class gathering {
 public:
  explicit gathering(unsigned expected) : expected_(expected) {}

  void arrive() {
    std::unique_lock<std::mutex> guard(lock_);
    ids_.insert(thread_id());
    ++arrived_;
    all_here_.notify_all();
    all_here_.wait_for(guard, gathering_deadline, [&] { return arrived_ >= expected_; });
  }
  unsigned arrived() const { return arrived_; }
  const std::set<long>& ids() const { return ids_; }

 private:
  unsigned expected_;
  std::mutex lock_;
  std::condition_variable all_here_;
  unsigned arrived_ = 0;
  std::set<long> ids_;
};

// The ids of the threads of a call on `threads` threads, which all ran at once.
std::set<long> one_call(unsigned threads) {
  gathering g(threads);
  fentra::run_on_threads(threads, [&] { g.arrive(); });
  EXPECT_EQ(g.arrived(), threads);
  EXPECT_EQ(g.ids().size(), threads);
  EXPECT_EQ(g.ids().count(thread_id()), 1u) << "the caller is among the threads";
  return g.ids();
}

TEST(BatchWorkers, AsManyThreadsAtOnceAsAsked) {
  for (unsigned threads : {1u, 2u, 3u, 5u, 8u, 3u}) one_call(threads);
}

// The caller's work returns at once: the call returns whether or not helpers ran it
// (none waits for the others), every time.
TEST(BatchWorkers, WorkThatSharesNothingIsNotHeldUp) {
  std::atomic<int> runs{0};
  for (int c = 0; c < 200; ++c) fentra::run_on_threads(8, [&] { ++runs; });
  EXPECT_GE(runs.load(), 200);
  EXPECT_LE(runs.load(), 200 * 8);
  one_call(8);  // and the helpers serve a call that waits for them
}

// Before, every call started its helpers anew (tens of microseconds each).
TEST(BatchWorkers, HelpersAreKeptFromCallToCall) {
  std::set<long> helpers = one_call(8);
  helpers.erase(thread_id());
  for (unsigned threads : {8u, 4u, 2u, 8u}) {
    std::set<long> ids = one_call(threads);
    ids.erase(thread_id());
    for (long id : ids) EXPECT_EQ(helpers.count(id), 1u) << "a new helper, threads " << threads;
  }
}

// The threads this process has now.
unsigned threads_of_process() {
  unsigned count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)task;
    ++count;
  }
  return count;
}

// A call with more threads than are kept runs on threads of its own, which end with it:
// a call of 200 threads kept 199 waiting for the rest of the process's life.
TEST(BatchWorkers, AnOversubscribedCallKeepsNoExtraThreads) {
  const unsigned many = kept_helpers_at_most() + 50;
  one_call(many);
  EXPECT_LE(threads_of_process(), 1 + kept_helpers_at_most());
  one_call(4);  // the kept helpers still serve
}

TEST(BatchWorkers, ACallInsideWorkOrBesideAnotherFinishes) {
  gathering outer(3);
  std::atomic<int> inner_calls{0};
  fentra::run_on_threads(3, [&] {
    outer.arrive();
    one_call(2);
    ++inner_calls;
  });
  EXPECT_EQ(outer.arrived(), 3u);
  EXPECT_EQ(inner_calls.load(), 3);

  constexpr int calls = 50;
  auto caller = [&] {
    for (int c = 0; c < calls; ++c) one_call(4);
  };
  std::thread other(caller);
  caller();
  other.join();
}

// The caller's throw reaches it once the helpers have finished (they hold its work), and
// the helpers serve the next call.
TEST(BatchWorkers, TheCallersThrowWaitsForTheHelpers) {
  const long caller = thread_id();
  std::atomic<bool> thrown{false};
  std::atomic<int> started{0}, finished{0};
  auto work = [&] {
    if (thread_id() == caller) {
      while (started < 3) std::this_thread::yield();
      thrown = true;
      throw std::runtime_error("the caller's");
    }
    ++started;
    while (!thrown) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ++finished;
  };
  EXPECT_THROW(fentra::run_on_threads(4, work), std::runtime_error);
  EXPECT_EQ(finished.load(), 3);
  one_call(4);
}

// A child's exit status: 0 when its call gathered its threads, 1 when not.
int child_call(unsigned threads) {
  gathering g(threads);
  fentra::run_on_threads(threads, [&] { g.arrive(); });
  return g.arrived() == threads && g.ids().size() == threads ? 0 : 1;
}

TEST(BatchWorkers, AChildOfForkRunsOnThreadsOfItsOwn) {
  one_call(4);  // the parent's helpers exist
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(child_call(4));
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + 2 * gathering_deadline;
  pid_t done = 0;
  while ((done = waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (done == 0) {  // still waiting for helpers it does not have
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the child's call did not finish";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
