// A host program as a user of the library writes one: a distributed catalogue of redshifts
// kept in a List, turned into every distance, the growth factor and the expansion rate.
//
//   mpiexec -n 4 catalogue_distances [element_count]
//
// The catalogue is reproducible: its first elements are the sample redshifts of the table
// printed at the end, the others follow a fixed low-discrepancy sequence over 0 <= z < 5.
#include <fentracosmology.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const double sample_redshifts[] = {0.0, 0.1, 0.5, 1.0, 2.0, 3.0, 5.0};
constexpr int sample_count = sizeof(sample_redshifts) / sizeof(sample_redshifts[0]);

double catalogue_redshift(long index) {
  if (index < sample_count) return sample_redshifts[index];
  const double golden = 0.6180339887498949;
  const double u = std::fmod(index * golden, 1.0);
  return 5.0 * u * u;  // denser at low redshift, as in a survey
}

int rank_of(MPI_Comm comm) {
  int rank = 0;
  MPI_Comm_rank(comm, &rank);
  return rank;
}

// Each rank writes the catalogue entries the distribution gives it.
void fill_catalogue(Attribute& z) {
  const std::vector<int> range = attribute_distribution_index(z, rank_of(FENTRA_COMM));
  if (range[1] < range[0]) return;
  std::vector<double> values(range[1] - range[0] + 1);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = catalogue_redshift(range[0] + (long)i);
  z.put<double>(range[0], range[1], values.data());
}

// The sample elements, read by rank 0 while the others wait in the barrier.
std::vector<double> samples_of(const Attribute& a) {
  std::vector<double> values(sample_count, NAN);
  if (rank_of(FENTRA_COMM) == 0) a.get<double>(0, sample_count - 1, values.data());
  MPI_Barrier(FENTRA_COMM);
  return values;
}

struct timed_column {
  std::string label;
  double seconds;
  std::vector<double> samples;
};

template <class Operation>
timed_column run_timed(const std::string& label, Operation operation) {
  MPI_Barrier(FENTRA_COMM);
  const double start = MPI_Wtime();
  Attribute* result = operation();
  MPI_Barrier(FENTRA_COMM);
  const double seconds = MPI_Wtime() - start;
  return {label, seconds, samples_of(*result)};
}

}  // namespace

int main(int argc, char** argv) {
  MPI_Init(&argc, &argv);
  FENTRA_COMM = MPI_COMM_WORLD;
  const int n = std::max(argc > 1 ? std::atoi(argv[1]) : 1 << 20, sample_count);
  int ranks = 0;
  MPI_Comm_size(FENTRA_COMM, &ranks);
  const bool root = rank_of(FENTRA_COMM) == 0;
  {
    cosmology model;  // Omega_m = 0.27, Omega_Lambda = 0.73, h = 0.71
    List catalogue;
    {
      Attribute z(n, 0.0);
      fill_catalogue(z);
      catalogue.add_attribute("redshift", z);
    }

    std::vector<timed_column> columns;
    const char* names[] = {"comoving", "comov/(1+z)", "ang.diam.", "luminosity"};
    for (int units = 1; units >= 0; --units) {
      for (int type = 0; type < 4; ++type) {
        const std::string label = std::string(names[type]) + (units ? " h-1Mpc" : " Mpc");
        columns.push_back(run_timed(label, [&] {
          return model.redshift_to_distance(&catalogue, "redshift", "d" + std::to_string(type) +
                                            (units ? "_h" : "_mpc"), type, units);
        }));
      }
    }
    columns.push_back(run_timed("growth D", [&] {
      return model.redshift_to_growth(&catalogue, "redshift", "growth");
    }));

    // H(a) over scale factors a = 1 / (1 + z), with the framework's arithmetic on attributes.
    Attribute hubble_rate;
    columns.push_back(run_timed("H(a)", [&] {
      Attribute one_plus_z = catalogue.attributes["redshift"] + 1.0;
      Attribute a = 1.0 / one_plus_z;
      hubble_rate = model.hubble(a);
      return &hubble_rate;
    }));

    if (root) {
      std::printf("libfentracosmology example: %d redshifts on %d ranks "
                  "(Omega_m %.2f, Omega_Lambda %.2f, h %.2f)\n\n",
                  n, ranks, model.omega_matter, model.omega_lambda, model.h);
      std::printf("%-22s %10s %14s\n", "operation", "seconds", "elements/s");
      for (const timed_column& c : columns)
        std::printf("%-22s %10.4f %14.3e\n", c.label.c_str(), c.seconds,
                    c.seconds > 0 ? n / c.seconds : 0.0);
      std::printf("\n%-22s", "z");
      for (double z : sample_redshifts) std::printf(" %10.2f", z);
      std::printf("\n");
      for (const timed_column& c : columns) {
        std::printf("%-22s", c.label.c_str());
        for (double v : c.samples) std::printf(" %10.4f", v);
        std::printf("\n");
      }
    }
  }
  MPI_Finalize();
  return 0;
}
