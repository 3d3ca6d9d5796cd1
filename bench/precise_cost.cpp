// Cost of the precise distance form against the table form, side by side on the same
// catalogue (4e6 elements per rank by default), and the set-up cost of the precise form's
// tables, naming the path that evaluated the polynomials (FENTRA_EVALUATION_PATH chooses
// another). Reports times and ratios measured in this run; only the ratios are meant to be
// compared between runs and machines.
//
//   mpiexec -n K bench_precise_cost [elements_per_rank] [repetitions]
#include <fentracosmology.h>

#include "bench/arguments.h"
#include "cosmology/numerics/piecewise_polynomial.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/redshift_fills.h"
#include "bench/timing.h"

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

constexpr std::int64_t max_elements = 2000000000;

}  // namespace

int main(int argc, char** argv) {
  MPI_Init(&argc, &argv);
  FENTRA_COMM = MPI_COMM_WORLD;
  int ranks = 1;
  MPI_Comm_size(FENTRA_COMM, &ranks);
  bench_arguments arguments(argc, argv, 0, 2,
                            "bench_precise_cost [elements_per_rank] [repetitions]");
  const std::int64_t per_rank = arguments.count(1, 4000000, 1, max_elements / ranks);
  const int repetitions = static_cast<int>(arguments.count(2, 5, 1, 1000));
  if (!arguments.ok()) {
    MPI_Finalize();
    return bench_usage_status;
  }
  const int n = static_cast<int>(per_rank * ranks);
  {
    cosmology model;
    Attribute z = golden_catalogue(n, my_rank());
    Attribute one = golden_catalogue(ranks, my_rank());

    // Set-up: the first precise call after a parameter change builds the tables; on one
    // element per rank that is all it does.
    std::vector<double> setup;
    for (int r = 0; r < repetitions; ++r) {
      model.omega_matter = 0.27 + 1e-6 * (r + 1);
      model.omega_lambda = 1.0 - model.omega_matter;
      setup.push_back(timed([&] { delete model.redshift_to_distance_precise(one, 0, 1); }));
    }
    model = cosmology();
    delete model.redshift_to_distance_precise(one, 0, 1);  // tables of the default model

    // Alternating runs, so that both forms see the same machine load.
    std::vector<double> table, precise, ratio;
    for (int r = 0; r < repetitions; ++r) {
      const double t = timed([&] { delete model.redshift_to_distance(z, 0, 1); });
      const double p = timed([&] { delete model.redshift_to_distance_precise(z, 0, 1); });
      table.push_back(t);
      precise.push_back(p);
      ratio.push_back(p / t);
    }
    if (my_rank() == 0) {
      const double local = static_cast<double>(n) / ranks;
      std::printf("%d elements on %d ranks, median of %d runs\n", n, ranks, repetitions);
      std::printf("polynomials evaluated on the %s path\n",
                  piecewise_polynomial::name_of(piecewise_polynomial::chosen_path()));
      std::printf("distance, table form      %8.2f ns per element\n", 1e9 * median(table) / local);
      std::printf("distance, precise form    %8.2f ns per element\n", 1e9 * median(precise) / local);
      std::printf("  precise / table time    %8.3f (median of the per-run ratios)\n", median(ratio));
      std::printf("precise set-up (tables)   %8.3f ms per parameter change\n", 1e3 * median(setup));
    }
  }
  MPI_Finalize();
  return 0;
}
