#include "cosmology/quantities/batch_workers.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace fentra {
namespace {

// Helper threads kept waiting between calls. Each call is a generation: the caller posts
// its work and how many helpers it wants, the waiting helpers wake, up to that many claim
// it, and once the caller's own work() has returned no further helper claims it (on a
// loaded machine a helper may wake long after the work is done) and the caller returns
// when those that claimed it have finished. Never freed (the helpers wait on it until the
// process ends).
class worker_pool {
 public:
  // work() on the caller's thread and on up to `helpers` of the pool's; false, without
  // running it, when another call has the pool.
  bool run(unsigned helpers, const std::function<void()>& work) {
    std::unique_lock<std::mutex> in_use(busy_, std::try_to_lock);
    if (!in_use.owns_lock()) return false;
    unsigned wanted = 0;
    {
      const std::lock_guard<std::mutex> guard(lock_);
      start_up_to(helpers);
      work_ = &work;
      wanted = wanted_ = std::min(helpers, started_);
      claimed_ = 0;
      finished_ = 0;
      ++generation_;
    }
    // As many wakes as helpers wanted, not every kept helper (which would all queue for
    // lock_); one still on its way back to waiting sees the new generation by itself.
    for (unsigned h = 0; h < wanted; ++h) wake_.notify_one();
    std::exception_ptr thrown;  // kept until the helpers are done with work
    try {
      work();
    } catch (...) {
      thrown = std::current_exception();
    }
    std::unique_lock<std::mutex> guard(lock_);
    wanted_ = claimed_;  // a helper not yet awake is not waited for: the work is done
    done_.wait(guard, [&] { return finished_ == wanted_; });
    work_ = nullptr;
    if (thrown) std::rethrow_exception(thrown);
    return true;
  }

 private:
  void start_up_to(unsigned helpers) {  // under lock_
    while (started_ < helpers) {
      try {
        // The new helper serves the generation about to be posted, whenever it wakes.
        std::thread(&worker_pool::serve, this, generation_).detach();
      } catch (const std::system_error&) {
        return;
      }
      ++started_;
    }
  }

  void serve(std::uint64_t seen) {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
      wake_.wait(guard, [&] { return generation_ != seen; });
      seen = generation_;
      if (claimed_ == wanted_) continue;  // enough helpers have it
      ++claimed_;
      const std::function<void()>& work = *work_;
      guard.unlock();
      work();
      guard.lock();
      if (++finished_ == wanted_) done_.notify_one();
    }
  }

  std::mutex busy_;  // held by the call that has the pool
  std::mutex lock_;  // guards what follows
  std::condition_variable wake_, done_;
  const std::function<void()>* work_ = nullptr;
  std::uint64_t generation_ = 0;
  unsigned started_ = 0, wanted_ = 0, claimed_ = 0, finished_ = 0;
};

std::atomic<worker_pool*> current_pool{nullptr};

// A child of fork has none of its parent's helpers: it starts a pool of its own.
void forget_parents_pool() { current_pool.store(nullptr); }

// The process's pool; null where the fork handler could not be registered (a child would
// wait for helpers it lacks).
worker_pool* pool() {
  static const bool registered = pthread_atfork(nullptr, nullptr, forget_parents_pool) == 0;
  if (!registered) return nullptr;
  worker_pool* held = current_pool.load(std::memory_order_acquire);
  if (held != nullptr) return held;
  worker_pool* made = new worker_pool;  // no thread yet: cheap to drop
  if (current_pool.compare_exchange_strong(held, made, std::memory_order_acq_rel)) return made;
  delete made;
  return held;
}

// work() on threads started for this call alone.
void run_on_new_threads(unsigned threads, const std::function<void()>& work) {
  std::vector<std::thread> helpers;
  helpers.reserve(threads - 1);
  try {
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
  } catch (const std::system_error&) {  // a thread the system would not start
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace

// The fewest threads kept whatever the hardware says, so that a small machine's calls of
// a few threads still find theirs waiting.
constexpr unsigned fewest_kept_threads = 16;

unsigned kept_helpers_at_most() {
  return std::max(std::thread::hardware_concurrency(), fewest_kept_threads) - 1;
}

void run_on_threads(unsigned threads, const std::function<void()>& work) {
  if (threads <= 1) {
    work();
    return;
  }
  worker_pool* kept = threads - 1 <= kept_helpers_at_most() ? pool() : nullptr;
  if (kept == nullptr || !kept->run(threads - 1, work)) run_on_new_threads(threads, work);
}

}  // namespace fentra
