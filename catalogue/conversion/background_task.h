#ifndef FENTRA_CATALOGUE_CONVERSION_BACKGROUND_TASK_H
#define FENTRA_CATALOGUE_CONVERSION_BACKGROUND_TASK_H

#include <exception>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

// Work on threads of their own while the caller goes on (the caller keeps all MPI calls:
// the work must make none). start(parts, work) runs work(0) .. work(parts - 1) at once;
// wait() joins them all and rethrows the first exception one of them threw.
class background_task {
 public:
  background_task() = default;
  background_task(const background_task&) = delete;
  background_task& operator=(const background_task&) = delete;
  ~background_task() { join(); }

  void start(int parts, const std::function<void(int part)>& work) {
    wait();
    failures_.assign(static_cast<std::size_t>(parts), nullptr);
    for (int part = 0; part < parts; ++part)
      threads_.emplace_back([this, part, work] {
        try {
          work(part);
        } catch (...) {
          failures_[static_cast<std::size_t>(part)] = std::current_exception();
        }
      });
  }

  void wait() {
    join();
    for (std::exception_ptr& failure : failures_)
      if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
  }

 private:
  void join() {
    for (std::thread& t : threads_)
      if (t.joinable()) t.join();
    threads_.clear();
  }

  std::vector<std::thread> threads_;
  std::vector<std::exception_ptr> failures_;
};

#endif
