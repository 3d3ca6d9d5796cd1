// Relative errors of the table and the precise forms of the comoving distance and the
// growth factor against adaptive quadrature (GSL), for a flat, an open and a closed model,
// on one catalogue of redshifts from 1e-5 to 1100. Writes a CSV for bench/accuracy_plot.py
// and prints the worst errors per redshift range as a Markdown table.
//
//   bench_precise_accuracy [output.csv]      (one rank is enough; every rank writes nothing else)
//
// Each form is compared with the integral at its own speed of light (300000 km/s for the
// table forms, 299792.458 for the precise ones), so the errors are those of the methods.
#include <fentracosmology.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/arguments.h"
#include "tests/support/cosmology_reference.h"

namespace {

namespace ref = cosmology_reference;

struct model {
  const char* name;
  double omega_matter;
  double omega_lambda;
  int curvature_sign;
};
const model models[] = {{"flat", 0.3, 0.7, 0}, {"open", 0.3, 0.6, -1}, {"closed", 0.3, 0.8, +1}};

// This rank's whole view of a 1-D attribute (run on one rank: every element).
std::vector<double> elements(const Attribute& a, int n) {
  std::vector<double> v(n);
  if (n > 0) a.get<double>(0, n - 1, v.data());
  return v;
}

struct range_row {
  const char* label;
  double lowest;
  double highest;
};
const range_row ranges[] = {{"1e-5 <= z < 1e-3", 1e-5, 1e-3}, {"1e-3 <= z < 1", 1e-3, 1.0},
                            {"1 <= z < 100", 1.0, 100.0}, {"100 <= z <= 1100", 100.0, 1100.0}};

}  // namespace

int main(int argc, char** argv) {
  MPI_Init(&argc, &argv);
  FENTRA_COMM = MPI_COMM_WORLD;
  int ranks = 1;
  MPI_Comm_size(FENTRA_COMM, &ranks);
  const bench_arguments arguments(argc, argv, 0, 1, "bench_precise_accuracy [CSV]");
  if (ranks != 1) std::fprintf(stderr, "bench_precise_accuracy runs on one rank\n");
  if (ranks != 1 || !arguments.ok()) {
    MPI_Finalize();
    return bench_usage_status;
  }
  const char* path = argc > 1 ? argv[1] : "precise_accuracy.csv";
  std::vector<double> z;
  for (int i = 0; i <= 400; ++i) z.push_back(1e-5 * std::pow(1.1e8, i / 400.0));  // to 1100
  z.back() = 1100.0;
  const int n = static_cast<int>(z.size());

  std::FILE* csv = std::fopen(path, "w");
  if (csv == nullptr) {
    std::fprintf(stderr, "cannot write %s\n", path);
    MPI_Finalize();
    return 1;
  }
  std::fprintf(csv, "model,quantity,z,table_error,precise_error\n");
  std::printf("| model | quantity | z range | table form | precise form |\n|---|---|---|---|---|\n");
  {
    Attribute input(n, 0.0);
    input.put<double>(0, n - 1, z.data());
    for (const model& m : models) {
      cosmology c;
      c.omega_matter = m.omega_matter;
      c.omega_lambda = m.omega_lambda;
      c.curvature_sign = m.curvature_sign;
      const ref::parameters p{m.omega_matter, m.omega_lambda};
      const std::vector<double> table_d = elements(*std::unique_ptr<Attribute>(c.redshift_to_distance(input, 0, 1)), n);
      const std::vector<double> precise_d = elements(*std::unique_ptr<Attribute>(c.redshift_to_distance_precise(input, 0, 1)), n);
      const std::vector<double> table_g = elements(c.redshift_to_growth(input), n);
      const std::vector<double> precise_g = elements(c.redshift_to_growth_precise(input, 0), n);
      struct quantity {
        const char* name;
        std::vector<double> table_error, precise_error;
      } distance{"distance", {}, {}}, growth{"growth", {}, {}};
      for (int i = 0; i < n; ++i) {
        const double chi = ref::comoving(p, z[i]);
        const double d = ref::growth(p, z[i]);
        distance.table_error.push_back(std::fabs(table_d[i] / (3000.0 * chi) - 1.0));
        distance.precise_error.push_back(std::fabs(precise_d[i] / (2997.92458 * chi) - 1.0));
        growth.table_error.push_back(std::fabs(table_g[i] / d - 1.0));
        growth.precise_error.push_back(std::fabs(precise_g[i] / d - 1.0));
      }
      for (const quantity* q : {&distance, &growth}) {
        for (int i = 0; i < n; ++i)
          std::fprintf(csv, "%s,%s,%.17g,%.6e,%.6e\n", m.name, q->name, z[i], q->table_error[i],
                       q->precise_error[i]);
        for (const range_row& r : ranges) {
          double worst_table = 0.0, worst_precise = 0.0;
          for (int i = 0; i < n; ++i) {
            if (z[i] < r.lowest || z[i] > r.highest) continue;
            worst_table = std::max(worst_table, q->table_error[i]);
            worst_precise = std::max(worst_precise, q->precise_error[i]);
          }
          std::printf("| %s | %s | %s | %.1e | %.1e |\n", m.name, q->name, r.label, worst_table, worst_precise);
        }
      }
    }
  }
  std::fclose(csv);
  MPI_Finalize();
  return 0;
}
