// Thread scaling of a batch of new models, without Python: K flat w0-wa models with
// photons and one 0.06 eV neutrino (each Omega_m of its own), their distance modulus at
// n redshifts spread as a supernova compilation's, on 1, 2, 4 and 8 threads.
//
//   bench_batch_threads [K [n [repetitions]]]     (defaults 1024, 1701, 7)
//
// Per thread count: the cost per model of make_models, of evaluate_batch over the made
// models, and of both together, then the same for the fused evaluate_batch of parameter
// sets (each model made and dropped by the thread that evaluates it). Every repetition
// times every thread count in turn with parameter sets no earlier run made, so that a
// repetition's ratios (1 thread's time over t threads') are of one stretch of the
// machine's load; the median ratio is printed with the smallest and largest.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cosmology/model/model.h"
#include "cosmology/quantities/batch.h"
#include "bench/supernova_redshifts.h"

namespace {

using namespace fentra;

constexpr unsigned thread_counts[] = {1, 2, 4, 8};
constexpr std::size_t counts = sizeof thread_counts / sizeof thread_counts[0];
constexpr double omega_m_step = 1e-4;  // between two sets of a batch
constexpr double h_step = 1e-9;        // between two repetitions: no set is made twice

// The batch's sets; `serial` makes them differ from every other call's.
std::vector<model_parameters> sets_of(std::size_t count, unsigned long long serial) {
  model_parameters p;
  p.h = 0.7 + h_step * static_cast<double>(serial);
  p.w0 = -0.9;
  p.wa = 0.2;
  p.t_cmb = 2.7255;
  p.m_nu = {{0.0, 0.0, 0.06}};
  std::vector<model_parameters> sets(count, p);
  for (std::size_t k = 0; k < count; ++k)
    sets[k].omega_m = 0.3 + omega_m_step * static_cast<double>(k);
  return sets;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The times of one repetition on one thread count, in seconds.
struct timing {
  double make = 0.0, evaluate = 0.0, fused = 0.0;
  double made_and_evaluated() const { return make + evaluate; }
};

timing time_once(std::size_t count, const std::vector<double>& z, unsigned threads,
                 unsigned long long& serial, std::vector<double>& out) {
  const std::size_t n = z.size();
  timing t;
  const std::vector<model_parameters> sets = sets_of(count, ++serial);
  auto start = std::chrono::steady_clock::now();
  const std::vector<model> models = make_models(sets.data(), count, true, threads);
  t.make = seconds_since(start);
  start = std::chrono::steady_clock::now();
  evaluate_batch(models.data(), count, quantity::distance_modulus, z.data(), out.data(), n,
                 threads);
  t.evaluate = seconds_since(start);
  const std::vector<model_parameters> fresh = sets_of(count, ++serial);
  start = std::chrono::steady_clock::now();
  evaluate_batch(fresh.data(), count, true, quantity::distance_modulus, z.data(), out.data(), n,
                 threads);
  t.fused = seconds_since(start);
  return t;
}

double median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// One column: the median per model in microseconds and the median, smallest and largest
// of the repetitions' ratios to one thread.
template <class Read>
void print_column(const char* name, const std::vector<std::vector<timing>>& runs,
                  std::size_t count, std::size_t c, Read read) {
  std::vector<double> times, ratios;
  for (const std::vector<timing>& run : runs) {
    times.push_back(read(run[c]));
    ratios.push_back(read(run[0]) / read(run[c]));
  }
  std::printf("  %-9s %8.2f us  x%5.2f [%4.2f, %4.2f]", name,
              1e6 * median(times) / static_cast<double>(count), median(ratios),
              *std::min_element(ratios.begin(), ratios.end()),
              *std::max_element(ratios.begin(), ratios.end()));
}

long argument(int argc, char** argv, int position, long fallback) {
  if (position >= argc) return fallback;
  char* end = nullptr;
  const long value = std::strtol(argv[position], &end, 10);
  if (*end != '\0' || value < 1) {
    std::fprintf(stderr, "usage: %s [K [n [repetitions]]] (positive integers)\n", argv[0]);
    std::exit(2);
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t count = static_cast<std::size_t>(argument(argc, argv, 1, 1024));
  const std::size_t n = static_cast<std::size_t>(argument(argc, argv, 2, 1701));
  const int repetitions = static_cast<int>(argument(argc, argv, 3, 7));
  const std::vector<double> z = sample_redshifts(n);
  std::vector<double> out(count * n);
  unsigned long long serial = 0;
  time_once(count, z, thread_counts[counts - 1], serial, out);  // the threads' first pages
  std::vector<std::vector<timing>> runs;
  for (int r = 0; r < repetitions; ++r) {
    std::vector<timing> run;
    for (unsigned threads : thread_counts) run.push_back(time_once(count, z, threads, serial, out));
    runs.push_back(run);
  }
  std::printf("K = %zu flat w0-wa + photons + one 0.06 eV nu, distance modulus at %zu redshifts;\n"
              "per model, median of %d repetitions; x: 1 thread's time over t threads' "
              "[smallest, largest]\n",
              count, n, repetitions);
  for (std::size_t c = 0; c < counts; ++c) {
    std::printf("threads %u\n", thread_counts[c]);
    print_column("make", runs, count, c, [](const timing& t) { return t.make; });
    print_column("evaluate", runs, count, c, [](const timing& t) { return t.evaluate; });
    std::printf("\n");
    print_column("both", runs, count, c, [](const timing& t) { return t.made_and_evaluated(); });
    print_column("fused", runs, count, c, [](const timing& t) { return t.fused; });
    std::printf("\n");
  }
  return 0;
}
