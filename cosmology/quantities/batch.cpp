#include "cosmology/quantities/batch.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "cosmology/quantities/batch_workers.h"
#include "cosmology/quantities/kernels.h"

namespace fentra {
namespace {

constexpr std::size_t no_failure = std::numeric_limits<std::size_t>::max();

// job(k) for every k < count, in up to `threads` threads (the calling one among them),
// each claiming the next index. Indices are claimed in increasing order and none is
// claimed past a failure, so every index below the lowest failing one has run: the
// exception rethrown is that of the lowest failing index, whatever the thread count.
template <class Job>
void for_each_index(std::size_t count, unsigned threads, const Job& job) {
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::size_t failed_at = no_failure;
  std::exception_ptr failure;
  std::atomic<bool> stop{false};

  auto work = [&] {
    for (;;) {
      if (stop.load(std::memory_order_relaxed)) return;
      const std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
      if (k >= count) return;
      try {
        job(k);
      } catch (...) {
        std::lock_guard<std::mutex> guard(lock);
        if (k < failed_at) {
          failed_at = k;
          failure = std::current_exception();
        }
        stop.store(true, std::memory_order_relaxed);
      }
    }
  };

  run_on_threads(batch_threads(threads, count), work);
  if (failure) std::rethrow_exception(failure);
}

// The model of set k, its refusal naming k. Unshared: the sets of a batch differ, and the
// process's lookup of recent backgrounds, under one lock, held the threads up in turn.
model made(const model_parameters& set, bool flat, std::size_t k) {
  try {
    return model::unshared(set, flat);
  } catch (const std::invalid_argument& refused) {
    throw std::invalid_argument("parameter set " + std::to_string(k) + ": " + refused.what());
  }
}

}  // namespace

unsigned batch_threads(unsigned asked, std::size_t count) {
  unsigned threads = asked;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  if (count < threads) threads = static_cast<unsigned>(std::max<std::size_t>(count, 1));
  return threads;
}

std::vector<model> make_models(const model_parameters* sets, std::size_t count, bool flat,
                               unsigned threads) {
  return make_models(sets, 0, count, flat, threads);
}

std::vector<model> make_models(const model_parameters* sets, std::size_t first,
                               std::size_t count, bool flat, unsigned threads) {
  std::vector<std::optional<model>> slots(count);
  for_each_index(count, threads, [&](std::size_t k) {
    slots[k].emplace(made(sets[first + k], flat, first + k));
  });
  std::vector<model> models;
  models.reserve(count);
  for (std::optional<model>& slot : slots) models.push_back(std::move(*slot));
  return models;
}

void evaluate_batch(const model* models, std::size_t count, quantity which, const double* z,
                    double* out, std::size_t n, unsigned threads, units length_units,
                    growth_normalisation normalisation, evaluation_method method) {
  for_each_index(count, threads, [&](std::size_t k) {
    evaluate(models[k], which, z, out + k * n, n, length_units, normalisation, method);
  });
}

void evaluate_batch(const model_parameters* sets, std::size_t count, bool flat, quantity which,
                    const double* z, double* out, std::size_t n, unsigned threads,
                    units length_units, growth_normalisation normalisation,
                    evaluation_method method) {
  for_each_index(count, threads, [&](std::size_t k) {
    const model m = made(sets[k], flat, k);
    evaluate(m, which, z, out + k * n, n, length_units, normalisation, method);
  });
}

void evaluate_batch(const model* models, std::size_t count, quantity which,
                    const double* const* z, double* const* out, const std::size_t* n,
                    unsigned threads, units length_units, growth_normalisation normalisation,
                    evaluation_method method) {
  for_each_index(count, threads, [&](std::size_t k) {
    evaluate(models[k], which, z[k], out[k], n[k], length_units, normalisation, method);
  });
}

void angular_diameter_between_batch(const model* models, std::size_t count, const double* z1,
                                    const double* z2, double* out, std::size_t n,
                                    unsigned threads, units length_units) {
  for_each_index(count, threads, [&](std::size_t k) {
    angular_diameter_between(models[k], z1, z2, out + k * n, n, length_units);
  });
}

void redshift_at_batch(const model* models, std::size_t count, quantity which,
                       const double* values, double* z, std::size_t n, unsigned threads,
                       units length_units, evaluation_method method) {
  if (!describe(which).invertible)
    throw std::invalid_argument(std::string("redshift_at: ") + describe(which).name +
                                " has no inverse");
  for_each_index(count, threads, [&](std::size_t k) {
    redshift_at(models[k], which, values, z + k * n, n, length_units, method);
  });
}

}  // namespace fentra
