// The typed model's plain-memory kernels on a whole array, straight from C++: the reference
// that the Python package's quantities are compared with bit for bit.
//
//   python_model_reference WHAT UNITS NORMALISATION FLAT OMEGA_M OMEGA_DE H W0 WA T_CMB N_EFF
//                          M1 M2 M3 IN OUT [SPECIES]
//
// SPECIES, when given, states the neutrinos instead of N_EFF and M1 to M3:
// "N_UR" or "N_UR;MASS,T_NCDM,DEG;MASS,T_NCDM,DEG..." (massless species, then one triple
// per massive species).
// WHAT: a quantity of the table (evaluate), "redshift_at:NAME" (IN holds its values), or
// "between" (IN holds the z1 then the z2). UNITS mpc|mpc_over_h, NORMALISATION today|a,
// FLAT 0 (curvature automatic) or 1 (model::flat). IN and OUT hold raw float64. Exit
// status: 0 done, 2 usage or a parameter the model refuses, 1 a file could not be read or
// written.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "cosmology/model/model.h"
#include "cosmology/quantities/kernels.h"
#include "cosmology/quantities/quantity.h"
#include "framework/strict_number.h"
#include "raw_values.h"
#include "tests/support/neutrino_argument.h"

namespace {

constexpr int argument_count = 17;  // without SPECIES
constexpr const char* inverse_prefix = "redshift_at:";

struct arguments {
  std::string what;
  fentra::units length_units = fentra::units::mpc;
  fentra::growth_normalisation normalisation = fentra::growth_normalisation::today;
  bool flat = false;
  fentra::model_parameters parameters;
  std::string input, output;
};

bool parse(int argc, char** argv, arguments& a) {
  if (argc != argument_count && argc != argument_count + 1) return false;
  if (argc == argument_count + 1 && !fentra_test::parse_species(argv[argument_count], a.parameters))
    return false;
  a.what = argv[1];
  const std::string units = argv[2], normalisation = argv[3], flat = argv[4];
  if ((units != "mpc" && units != "mpc_over_h") ||
      (normalisation != "today" && normalisation != "a") || (flat != "0" && flat != "1"))
    return false;
  a.length_units = units == "mpc" ? fentra::units::mpc : fentra::units::mpc_over_h;
  a.normalisation = normalisation == "today" ? fentra::growth_normalisation::today
                                             : fentra::growth_normalisation::a;
  a.flat = flat == "1";
  fentra::model_parameters& p = a.parameters;
  double* numbers[] = {&p.omega_m, &p.omega_de, &p.h,       &p.w0,      &p.wa,
                       &p.t_cmb,   &p.n_eff,    &p.m_nu[0], &p.m_nu[1], &p.m_nu[2]};
  for (int i = 0; i < 10; ++i)
    if (!parse_finite_double(argv[5 + i], *numbers[i])) return false;
  a.input = argv[15];
  a.output = argv[16];
  return true;
}

std::vector<double> compute(const fentra::model& m, const arguments& a,
                            const std::vector<double>& in) {
  std::vector<double> out(in.size());
  if (a.what == "between") {
    const std::size_t n = in.size() / 2;
    out.resize(n);
    fentra::angular_diameter_between(m, in.data(), in.data() + n, out.data(), n, a.length_units);
  } else if (a.what.rfind(inverse_prefix, 0) == 0) {
    const fentra::quantity which =
        fentra::quantity_named(a.what.substr(std::string(inverse_prefix).size()));
    fentra::redshift_at(m, which, in.data(), out.data(), in.size(), a.length_units);
  } else {
    fentra::evaluate(m, fentra::quantity_named(a.what), in.data(), out.data(), in.size(),
                     a.length_units, a.normalisation);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  arguments a;
  if (!parse(argc, argv, a)) {
    std::fprintf(stderr, "usage: %s WHAT mpc|mpc_over_h today|a 0|1 OMEGA_M OMEGA_DE H W0 WA "
                 "T_CMB N_EFF M1 M2 M3 IN OUT [N_UR;MASS,T,DEG;...]\n", argv[0]);
    return 2;
  }
  std::vector<double> in;
  if (!read_values(a.input, in)) {
    std::fprintf(stderr, "cannot read float64 values from %s\n", a.input.c_str());
    return 1;
  }
  std::vector<double> out;
  try {
    const fentra::model m = a.flat ? fentra::model::flat(a.parameters) : fentra::model(a.parameters);
    out = compute(m, a, in);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  if (!write_values(a.output, out)) {
    std::fprintf(stderr, "cannot write %s\n", a.output.c_str());
    return 1;
  }
  return 0;
}
