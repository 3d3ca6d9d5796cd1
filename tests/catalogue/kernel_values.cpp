// The core's plain-memory kernels as a program, for the tool's tests to compare its output
// with bit for bit: float64 redshifts on standard input, the quantity's float64 values on
// standard output.
//
//   kernel_values QUANTITY Mpc|Mpc/h a|today flat|curved OMEGA_M OMEGA_DE H W0 WA T_CMB N_EFF
//                 M1 M2 M3 [SPECIES]
//
// SPECIES (tests/support/neutrino_argument.h), when given, states the neutrinos instead of N_EFF
// and M1 to M3.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cosmology/model/model.h"
#include "cosmology/quantities/kernels.h"
#include "tests/support/neutrino_argument.h"

namespace {

constexpr int fixed_arguments = 4;
constexpr int number_arguments = 10;

std::vector<double> read_all(std::FILE* in) {
  std::vector<double> values;
  double buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, sizeof(double), 4096, in)) > 0)
    values.insert(values.end(), buffer, buffer + got);
  return values;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr int without_species = 1 + fixed_arguments + number_arguments;
  if (argc != without_species && argc != without_species + 1) {
    std::fprintf(stderr, "kernel_values: expected %d arguments\n",
                 fixed_arguments + number_arguments);
    return 2;
  }
  double n[number_arguments];
  for (int i = 0; i < number_arguments; ++i) n[i] = std::strtod(argv[1 + fixed_arguments + i], nullptr);
  fentra::model_parameters p;
  p.omega_m = n[0];
  p.omega_de = n[1];
  p.h = n[2];
  p.w0 = n[3];
  p.wa = n[4];
  p.t_cmb = n[5];
  p.n_eff = n[6];
  p.m_nu = {{n[7], n[8], n[9]}};
  if (argc == without_species + 1 && !fentra_test::parse_species(argv[without_species], p)) {
    std::fprintf(stderr, "kernel_values: species: expected N_UR;MASS,T,DEG;...\n");
    return 2;
  }
  try {
    const bool flat = std::string(argv[4]) == "flat";
    const fentra::model m = flat ? fentra::model::flat(p) : fentra::model(p);
    const fentra::quantity q = fentra::quantity_named(argv[1]);
    const fentra::units u =
        std::string(argv[2]) == "Mpc" ? fentra::units::mpc : fentra::units::mpc_over_h;
    const fentra::growth_normalisation g = std::string(argv[3]) == "today"
                                               ? fentra::growth_normalisation::today
                                               : fentra::growth_normalisation::a;
    const std::vector<double> z = read_all(stdin);
    std::vector<double> out(z.size());
    fentra::evaluate(m, q, z.data(), out.data(), z.size(), u, g);
    std::fwrite(out.data(), sizeof(double), out.size(), stdout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kernel_values: %s\n", e.what());
    return 2;
  }
  return 0;
}
