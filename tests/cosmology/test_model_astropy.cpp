// The typed model against astropy (Debian's python3-astropy, run as a child process): the
// published parameter sets within 2e-5 (astropy fits the neutrino integral; the model
// integrates it), and massless models within 1e-9.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cosmology/model/model.h"
#include "cosmology/quantities/kernels.h"

namespace {

using fentra::quantity;

const std::vector<double> redshifts = {0.01, 0.1, 0.5, 1.0, 3.0, 10.0, 1100.0};

// astropy's comoving, luminosity, lookback time, age, differential volume and E at each
// redshift, in the model the expression names.
std::vector<double> astropy_values(const std::string& model_expression) {
  std::string zs;
  for (double z : redshifts) zs += std::to_string(z) + ",";
  const std::string script =
      "import numpy as np\n"
      "from astropy import cosmology as c\n"
      "from astropy import units as u\n"
      "m = " + model_expression + "\n"
      "z = np.array([" + zs + "])\n"
      "for v in (m.comoving_distance(z).to_value(u.Mpc), m.luminosity_distance(z).to_value(u.Mpc),"
      " m.lookback_time(z).to_value(u.Gyr), m.age(z).to_value(u.Gyr),"
      " m.differential_comoving_volume(z).to_value(u.Mpc**3 / u.sr), m.efunc(z)):\n"
      "    print(' '.join(repr(float(x)) for x in v))\n";
  const std::string command = "/usr/bin/python3 -c \"" + script + "\"";
  std::vector<double> values;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return values;
  double v = 0.0;
  while (std::fscanf(pipe, "%lf", &v) == 1) values.push_back(v);
  pclose(pipe);
  return values;
}

void compare(const fentra::model& m, const std::string& expression, double tolerance) {
  const std::vector<double> expected = astropy_values(expression);
  const quantity qs[] = {quantity::comoving, quantity::luminosity, quantity::lookback_time,
                         quantity::age, quantity::differential_comoving_volume, quantity::hubble};
  ASSERT_EQ(expected.size(), redshifts.size() * 6) << "astropy gave no numbers for " << expression;
  std::vector<double> out(redshifts.size());
  for (int k = 0; k < 6; ++k) {
    fentra::evaluate(m, qs[k], redshifts.data(), out.data(), out.size());
    for (std::size_t i = 0; i < redshifts.size(); ++i) {
      const double want = expected[k * redshifts.size() + i] * (qs[k] == quantity::hubble ? 100.0 : 1.0);
      // astropy's own quadrature of the age holds to about 1e-6 at z = 1100 (the model's
      // holds to 1e-10 against test_model_reference); and at z = 1100 the fitting formula
      // moves the differential volume of the published sets by 2.2e-5.
      double allowed = tolerance;
      if (redshifts[i] > 100.0 && qs[k] == quantity::age) allowed = std::max(tolerance, 1e-6);
      if (redshifts[i] > 100.0 && tolerance > 1e-9) allowed = 3e-5;
      EXPECT_LE(std::fabs(out[i] - want) / std::fabs(want), allowed)
          << expression << " " << fentra::describe(qs[k]).name << " z = " << redshifts[i];
    }
  }
}

TEST(ModelAstropy, PublishedParameterSets) {
  compare(fentra::model::planck18(), "c.Planck18", 2e-5);
  compare(fentra::model::planck15(), "c.Planck15", 2e-5);
  compare(fentra::model::wmap9(), "c.WMAP9", 2e-5);
}

TEST(ModelAstropy, MasslessModels) {
  fentra::model_parameters p;
  p.omega_m = 0.3;
  p.omega_de = 0.65;
  p.h = 0.7;
  p.t_cmb = 2.7255;
  p.n_eff = 3.046;
  compare(fentra::model(p),
          "c.LambdaCDM(H0=70, Om0=0.3, Ode0=0.65, Tcmb0=2.7255, Neff=3.046, m_nu=0)", 1e-9);
  p.w0 = -0.75;
  p.wa = -0.8;
  p.omega_de = 0.75;
  compare(fentra::model(p),
          "c.w0waCDM(H0=70, Om0=0.3, Ode0=0.75, w0=-0.75, wa=-0.8, Tcmb0=2.7255, Neff=3.046, m_nu=0)",
          1e-9);
  p.t_cmb = 0.0;
  compare(fentra::model::flat(p), "c.Flatw0waCDM(H0=70, Om0=0.3, w0=-0.75, wa=-0.8)", 1e-9);
}

}  // namespace
