// Distances of catalogues that hold one finite redshift far beyond any physical one (1e162
// and up, where the scale factor squared underflows to 0): every other element keeps its
// value, checked against adaptive quadrature (GSL QAGS), and the extreme element itself
// gets the comoving distance to a = 0 within the table's error there.
#include <gtest/gtest.h>
#include <mpi.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cosmology/cosmology.h"
#include "tests/support/attribute_io.h"
#include "tests/support/cosmology_models.h"
#include "tests/support/quadrature.h"
#include "tests/support/test_support.h"

namespace {

using fentra_test::make_attribute;
using fentra_test::read_all;

using fentra_test::qags;

// Comoving distance from a to 1 in h^-1 Mpc; the integrand written in a form that stays
// finite at a = 0, where it behaves like a^-1/2.
double comoving(double a, double om, double ol) {
  return qags([=](double b) { return 3000.0 / std::sqrt(om * b + ol * b * b * b * b +
                                                        ((1.0 - om) - ol) * b * b); },
              a, 1.0);
}

using fentra_test::named_model;
const named_model models[] = {
    {"flat", 0.27, 0.73, 0}, {"open", 0.3, 0.6, -1}, {"closed", 0.3, 0.8, +1}};

const std::vector<double> ordinary = {0.0, 0.1, 0.5, 1.0, 2.0, 3.0};
const std::vector<double> extremes = {1e162, DBL_MAX, 3e200, 1e300};

// The grid of such a catalogue runs from a = 0 (as good as) to 1.1, step h = 1.1e-3, a little
// wider than the one of z in [0, 10] whose error bound is worked out for the reference
// quadrature: 3e-3 up to z = 1 and 6e-3 up to z = 3, scaled by (1.1 / 1.06)^2 < 1.1.
double ordinary_tolerance(double z) { return 1.1 * (z <= 1.0 ? 3e-3 : 6e-3); }

// At the extreme element the lookup lands in the first bin, where the midpoint rule meets
// the a^-1/2 singularity of the integrand c / (a^2 H) ~ 3000 / sqrt(Omega_m a): over [0, h]
// it gives 3000 sqrt(2 h / Omega_m) against 3000 * 2 sqrt(h / Omega_m), short by
// 3000 (2 - sqrt 2) sqrt(h / Omega_m); one part in 1e3 covers the rest of the table.
double extreme_tolerance(double om, double chi_total) {
  return 3000.0 * (2.0 - std::sqrt(2.0)) * std::sqrt(1.1e-3 / om) + 1e-3 * chi_total;
}

TEST(DistanceExtremes, OneHugeRedshiftLeavesTheOthersIntact) {
  for (const named_model& m : models) {
    cosmology c = m.model();
    const double om = m.omega_matter, ol = m.omega_lambda;
    std::vector<double> chi;
    for (double z : ordinary) chi.push_back(comoving(1.0 / (1.0 + z), om, ol));
    const double chi_total = comoving(0.0, om, ol);
    for (double huge : extremes) {
      // The extreme element first, in the middle and last, so that it sits on every rank.
      for (std::size_t at : {std::size_t{0}, ordinary.size() / 2, ordinary.size()}) {
        SCOPED_TRACE(std::string(m.name) + " z = " + std::to_string(huge) + " at " +
                     std::to_string(at));
        std::vector<double> z = ordinary;
        z.insert(z.begin() + at, huge);
        Attribute input = make_attribute(z);
        for (int type = 0; type <= 3; ++type) {
          std::unique_ptr<Attribute> result(c.redshift_to_distance(input, type, 1));
          const std::vector<double> d = read_all<double>(*result);
          for (std::size_t i = 0; i < z.size(); ++i) {
            if (i == at) continue;
            const std::size_t k = i < at ? i : i - 1;
            ASSERT_TRUE(std::isfinite(d[i])) << "type " << type << " z " << z[i];
            if (type == 0) {
              EXPECT_NEAR(d[i], chi[k], ordinary_tolerance(z[i])) << "z " << z[i];
            }
          }
          if (type == 0) {
            EXPECT_NEAR(d[at], chi_total, extreme_tolerance(om, chi_total));
          } else {
            EXPECT_FALSE(std::isnan(d[at])) << "type " << type;
          }
        }
      }
    }
  }
}

TEST(DistanceExtremes, HugeRedshiftAlone) {
  cosmology c;
  const double chi_total = comoving(0.0, c.omega_matter, c.omega_lambda);
  for (double huge : extremes) {
    Attribute input = make_attribute(std::vector<double>{huge});
    std::unique_ptr<Attribute> result(c.redshift_to_distance(input, 0, 1));
    const std::vector<double> d = read_all<double>(*result);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_NEAR(d[0], chi_total, extreme_tolerance(c.omega_matter, chi_total)) << "z " << huge;
  }
}


}  // namespace
