// Cost of the cosmology operations per element against the speed of memory: each
// operation's time per element per rank, and its ratio to one streaming read+write pass
// over the same local elements measured in the same run. Also the windows each call
// creates, and the time of a 1000-element distance call in units of one window creation
// (with its release) on the same communicator. Times are the slowest rank's, the fastest
// of repeated calls: on a machine that runs other work the fastest call is the one least
// disturbed by it.
//
//   mpiexec -n K bench_memory_speed total_elements [repetitions]
//
// Prints one line per measurement, "RESULT key=value ...", for bench/run-benchmarks.sh.
#include <fentracosmology.h>

#include "bench/arguments.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "bench/redshift_fills.h"
#include "bench/timing.h"

namespace {

long window_creations = 0;

// Window creations of one call of a step.
template <class Step>
long windows_of(Step step) {
  const long before = window_creations;
  step();
  return window_creations - before;
}

void print_operation(const char* name, double seconds, double pass_seconds, int local,
                     long windows) {
  if (my_rank() != 0) return;
  std::printf("RESULT op=%s ns_per_element=%.3f pass_ratio=%.2f windows_per_call=%ld\n", name,
              1e9 * seconds / local, seconds / pass_seconds, windows);
}

}  // namespace

// Counts window creations, also those made inside the libraries (the executable exports it).
extern "C" int MPI_Win_create(void* base, MPI_Aint size, int unit, MPI_Info info, MPI_Comm comm,
                              MPI_Win* win) {
  ++window_creations;
  return PMPI_Win_create(base, size, unit, info, comm, win);
}

int main(int argc, char** argv) {
  MPI_Init(&argc, &argv);
  FENTRA_COMM = MPI_COMM_WORLD;
  bench_arguments arguments(argc, argv, 0, 2, "bench_memory_speed [elements] [repetitions]");
  const int n = static_cast<int>(arguments.count(1, 1 << 22, 1, std::numeric_limits<int>::max()));
  const int repetitions = static_cast<int>(arguments.count(2, 7, 1, 1000));
  if (!arguments.ok()) {
    MPI_Finalize();
    return bench_usage_status;
  }
  int ranks = 1;
  MPI_Comm_size(FENTRA_COMM, &ranks);
  {
    cosmology model;
    Attribute z = golden_catalogue(n, my_rank());
    const int local = std::max(1, boost::get<da<double>>(*z.data).da_local_count());
    Attribute a = 1.0 / (z + 1.0);

    // The floor: read every local element once and write one result per element.
    std::vector<double> in(boost::get<da<double>>(*z.data).da_data,
                           boost::get<da<double>>(*z.data).da_data + local);
    std::vector<double> out(local, 0.0);
    const double pass = fastest_seconds(repetitions, [&] {
      for (int i = 0; i < local; ++i) out[i] = in[i] + 1.0;
    });

    auto distance = [&] { delete model.redshift_to_distance(z, 0, 1); };
    auto growth = [&] { Attribute d = model.redshift_to_growth(z); };
    auto hubble = [&] { Attribute h = model.hubble(a); };
    if (my_rank() == 0)
      std::printf("RESULT ranks=%d elements=%d per_rank=%d pass_ns_per_element=%.3f check=%g\n",
                  ranks, n, local, 1e9 * pass / local, out[local / 2]);
    print_operation("distance", fastest_seconds(repetitions, distance), pass, local,
                    windows_of(distance));
    print_operation("growth", fastest_seconds(repetitions, growth), pass, local,
                    windows_of(growth));
    print_operation("hubble", fastest_seconds(repetitions, hubble), pass, local,
                    windows_of(hubble));

    // A small call against the cost of one window on this communicator, measured in turns
    // so that both see the same load on the machine.
    Attribute small = golden_catalogue(1000, my_rank());
    const int small_local = std::max(1, boost::get<da<double>>(*small.data).da_local_count());
    auto one_window = [&] {
      double* memory = nullptr;
      const MPI_Aint bytes = static_cast<MPI_Aint>(small_local) * sizeof(double);
      MPI_Alloc_mem(bytes, MPI_INFO_NULL, &memory);
      MPI_Win win;
      MPI_Win_create(memory, bytes, sizeof(double), MPI_INFO_NULL, FENTRA_COMM, &win);
      MPI_Win_free(&win);
      MPI_Free_mem(memory);
    };
    auto small_distance = [&] { delete model.redshift_to_distance(small, 0, 1); };
    double window = 1e30, small_call = 1e30;
    for (int turn = 0; turn < 100; ++turn) {
      window = std::min(window, fastest_seconds(1, one_window));
      small_call = std::min(small_call, fastest_seconds(1, small_distance));
    }
    if (my_rank() == 0)
      std::printf("RESULT op=distance_1000 microseconds=%.2f window_microseconds=%.2f windows_in_time=%.2f\n",
                  1e6 * small_call, 1e6 * window, small_call / window);
  }
  MPI_Finalize();
  return 0;
}
