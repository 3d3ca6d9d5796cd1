// The library's table methods on a whole array of redshifts, straight from C++: the
// reference that the Python package's results are compared with bit for bit.
//
//   python_table_reference distance|growth TYPE H_UNITS OMEGA_M OMEGA_LAMBDA H SIGN IN OUT
//
// IN holds the redshifts as raw float64; OUT receives the results in the same form (for
// growth, TYPE and H_UNITS are ignored). Runs on one process. Exit status: 0 done, 2 usage,
// 1 a file could not be read or written (OUT is then not left behind half-written).
#include <fentracosmology.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework/strict_number.h"
#include "raw_values.h"
#include "tests/support/attribute_io.h"

namespace {

struct arguments {
  bool growth = false;
  int distance_type = 0;
  int h_units = 1;
  cosmology model;
  std::string input, output;
};

bool parse(int argc, char** argv, arguments& a) {
  if (argc != 10) return false;
  const std::string kind = argv[1];
  if (kind != "distance" && kind != "growth") return false;
  a.growth = kind == "growth";
  std::int64_t type = 0, h_units = 0, sign = 0;
  if (!parse_integer(argv[2], 0, 3, type) || !parse_integer(argv[3], 0, 1, h_units) ||
      !parse_finite_double(argv[4], a.model.omega_matter) ||
      !parse_finite_double(argv[5], a.model.omega_lambda) ||
      !parse_finite_double(argv[6], a.model.h) || !parse_integer(argv[7], -1, 1, sign))
    return false;
  a.distance_type = static_cast<int>(type);
  a.h_units = static_cast<int>(h_units);
  a.model.curvature_sign = static_cast<int>(sign);
  a.input = argv[8];
  a.output = argv[9];
  return true;
}

std::vector<double> compute(arguments& a, const std::vector<double>& z) {
  Attribute input = fentra_test::make_attribute(z);
  if (a.growth) return fentra_test::read_all<double>(a.model.redshift_to_growth(input));
  std::unique_ptr<Attribute> d(a.model.redshift_to_distance(input, a.distance_type, a.h_units));
  return fentra_test::read_all<double>(*d);
}

}  // namespace

int main(int argc, char** argv) {
  arguments a;
  if (!parse(argc, argv, a)) {
    std::fprintf(stderr, "usage: %s distance|growth TYPE(0-3) H_UNITS(0|1) OMEGA_M OMEGA_LAMBDA H "
                 "SIGN(-1|0|1) IN OUT\n", argv[0]);
    return 2;
  }
  std::vector<double> z;
  if (!read_values(a.input, z)) {
    std::fprintf(stderr, "cannot read float64 values from %s\n", a.input.c_str());
    return 1;
  }
  MPI_Init(&argc, &argv);
  std::vector<double> result;
  if (!z.empty()) result = compute(a, z);
  MPI_Finalize();
  if (!write_values(a.output, result)) {
    std::fprintf(stderr, "cannot write %s\n", a.output.c_str());
    return 1;
  }
  return 0;
}
