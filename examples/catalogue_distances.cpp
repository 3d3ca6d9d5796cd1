// A host program as a user of the library writes one: a distributed catalogue of redshifts
// kept in a List, turned into every distance, the growth factor and the expansion rate.
//
//   mpiexec -n 4 catalogue_distances [element_count]
//
// The catalogue is reproducible: its first elements are the sample redshifts of the table
// printed at the end, the others follow a fixed low-discrepancy sequence over 0 <= z < 5.
// Only rank 0 prints. Exit status: 0 done, 2 usage error (a count that is not a whole
// number from 7 to 2147483647, the element limit of one attribute).
#include <fentracosmology.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "framework/strict_number.h"

namespace {

constexpr int default_count = 1 << 20;
constexpr int exit_usage = 2;

const double sample_redshifts[] = {0.0, 0.1, 0.5, 1.0, 2.0, 3.0, 5.0};
constexpr int sample_count = sizeof(sample_redshifts) / sizeof(sample_redshifts[0]);

double catalogue_redshift(long index) {
  if (index < sample_count) return sample_redshifts[index];
  const double golden = 0.6180339887498949;
  const double u = std::fmod(index * golden, 1.0);
  return 5.0 * u * u;  // denser at low redshift, as in a survey
}

// The element count from the command line, or false for a usage error.
bool parse_count(int argc, char** argv, int& count) {
  if (argc > 2) return false;
  if (argc < 2) {
    count = default_count;
    return true;
  }
  std::int64_t parsed = 0;
  if (!parse_integer(argv[1], sample_count, std::numeric_limits<int>::max(), parsed)) return false;
  count = static_cast<int>(parsed);
  return true;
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
  const bool root = rank_of(FENTRA_COMM) == 0;
  int n = 0;
  if (!parse_count(argc, argv, n)) {  // every rank parses the same arguments
    if (root)
      std::fprintf(stderr,
                   "usage: catalogue_distances [element_count], a whole number from %d to %d "
                   "(given: %s)\n",
                   sample_count, std::numeric_limits<int>::max(),
                   argc > 2 ? "more than one argument" : argv[1]);
    MPI_Finalize();
    return exit_usage;
  }
  int ranks = 0;
  MPI_Comm_size(FENTRA_COMM, &ranks);
  {
    cosmology model;  // Omega_m = 0.27, Omega_Lambda = 0.73, h = 0.71
    List catalogue;
    {
      Attribute z(n, 0.0);
      fill_catalogue(z);
      catalogue.add_attribute("redshift", z);
    }

    std::vector<timed_column> columns;
    const char* names[] = {"comoving", "comoving/(1+z)", "ang. diameter", "luminosity"};
    for (int units = 1; units >= 0; --units) {
      for (int type = 0; type < 4; ++type) {
        const std::string label = std::string(names[type]) + (units ? " [Mpc/h]" : " [Mpc]");
        columns.push_back(run_timed(label, [&] {
          return model.redshift_to_distance(&catalogue, "redshift", "d" + std::to_string(type) +
                                            (units ? "_h" : "_mpc"), type, units);
        }));
      }
    }
    // The List form of the growth factor stores a copy of its named input, and renaming a
    // named attribute warns by design. The attribute form, with the copy's name cleared
    // before it is stored, gives the same values without the warning.
    columns.push_back(run_timed("D (D -> a early)", [&] {
      Attribute growth = model.redshift_to_growth(catalogue.attributes["redshift"]);
      growth.name.clear();
      catalogue.add_attribute("growth", growth);
      return &catalogue.attributes["growth"];
    }));

    // H(a) over scale factors a = 1 / (1 + z), with the framework's arithmetic on attributes.
    Attribute hubble_rate;
    columns.push_back(run_timed("H [h km/s/Mpc]", [&] {
      Attribute one_plus_z = catalogue.attributes["redshift"] + 1.0;
      Attribute a = 1.0 / one_plus_z;
      hubble_rate = model.hubble(a);
      return &hubble_rate;
    }));

    if (root) {
      std::printf("libfentracosmology example: %d redshifts on %d ranks "
                  "(Omega_m %.2f, Omega_Lambda %.2f, h %.2f, c = 300000 km/s)\n\n",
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
      std::fflush(stdout);
    }
  }
  MPI_Finalize();
  return 0;
}
