// Throughput of the table methods against direct adaptive quadrature per element, and of the
// composed expansion rate over an attribute against a plain loop over hubble(double).
// Reports rates and ratios measured in this run; timings on a shared machine are noisy, so
// only the ratios are meant to be compared between runs.
//
//   mpiexec -n K bench_throughput [element_count]
#include <fentracosmology.h>

#include "bench/arguments.h"
#include <gsl/gsl_integration.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "bench/redshift_fills.h"
#include "cosmology/model/constants.h"
#include "bench/timing.h"

namespace {

double comoving_integrand(double a, void* model) {
  const cosmology& c = *static_cast<const cosmology*>(model);
  return fentra::table_speed_of_light / (a * a * c.hubble(a));
}

double quadrature_distance(const cosmology& c, double z, gsl_integration_workspace* w) {
  gsl_function f{comoving_integrand, const_cast<cosmology*>(&c)};
  double result = 0.0, error = 0.0;
  gsl_integration_qags(&f, 1.0 / (1.0 + z), 1.0, 0.0, 1e-10, 1000, w, &result, &error);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  MPI_Init(&argc, &argv);
  FENTRA_COMM = MPI_COMM_WORLD;
  bench_arguments arguments(argc, argv, 0, 1, "bench_throughput [elements]");
  const int n = static_cast<int>(arguments.count(1, 1 << 22, 1, std::numeric_limits<int>::max()));
  if (!arguments.ok()) {
    MPI_Finalize();
    return bench_usage_status;
  }
  int ranks = 1;
  MPI_Comm_size(FENTRA_COMM, &ranks);
  {
    cosmology model;
    Attribute z = golden_catalogue(n, my_rank());
    const std::vector<double> local = own_golden_redshifts(z, my_rank());

    Attribute* d = nullptr;
    const double table_seconds = timed([&] { d = model.redshift_to_distance(z, 0, 1); });
    delete d;

    // Direct quadrature on a slice of each rank's elements, scaled to the same count.
    const std::size_t slice = std::min<std::size_t>(local.size(), 2000);
    gsl_integration_workspace* w = gsl_integration_workspace_alloc(1000);
    double sink = 0.0;
    const double quad_seconds = timed([&] {
      for (std::size_t i = 0; i < slice; ++i) sink += quadrature_distance(model, local[i], w);
    });
    gsl_integration_workspace_free(w);
    const double quad_per_element = slice > 0 ? quad_seconds / slice : 0.0;
    const double local_count = std::max<double>(1.0, (double)n / ranks);

    Attribute a = 1.0 / (z + 1.0);
    const double attribute_seconds = timed([&] { Attribute h = model.hubble(a); });
    std::vector<double> out(local.size());
    const double loop_seconds = timed([&] {
      for (std::size_t i = 0; i < local.size(); ++i) out[i] = model.hubble(1.0 / (1.0 + local[i]));
    });

    if (my_rank() == 0) {
      std::printf("%d elements on %d ranks (checksum %.3f)\n", n, ranks, sink + out[0]);
      std::printf("distance, table method        %12.3e elements/s per rank\n", local_count / table_seconds);
      std::printf("distance, direct quadrature   %12.3e elements/s per rank\n", 1.0 / quad_per_element);
      std::printf("  table / quadrature speed-up %12.1f\n", quad_per_element * local_count / table_seconds);
      std::printf("H(a) over an attribute        %12.3e elements/s per rank\n", local_count / attribute_seconds);
      std::printf("H(a) plain loop               %12.3e elements/s per rank\n", local_count / loop_seconds);
      std::printf("  attribute / loop time ratio %12.2f\n", attribute_seconds / loop_seconds);
    }
  }
  MPI_Finalize();
  return 0;
}
