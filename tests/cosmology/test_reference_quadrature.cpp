#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cosmology/cosmology.h"
#include "framework/attribute/attribute_queries.h"
#include "tests/support/attribute_io.h"
#include "tests/support/quadrature.h"
#include "tests/support/test_support.h"
#include "tests/support/cosmology_models.h"

// Distances and growth factors against adaptive quadrature (GSL QAGS) of their defining
// integrals, for flat, open and closed models and redshifts from 0 to 10.
namespace {

using fentra_test::make_attribute;
using fentra_test::read_all;

// E(a) = H(a)/H0, written out here rather than taken from the library.
double expansion(double a, double om, double ol) {
  return std::sqrt(om / (a * a * a) + ol + ((1.0 - om) - ol) / (a * a));
}

using fentra_test::qags;

using fentra_test::named_model;
const named_model models[] = {
    {"flat", 0.27, 0.73, 0}, {"open", 0.3, 0.6, -1}, {"closed", 0.3, 0.8, +1}};

std::vector<double> redshifts() {
  std::vector<double> z;
  for (int i = 0; i <= 80; ++i) z.push_back(i * 0.125);  // 0 ... 10
  return z;
}

// Tolerance on the line-of-sight distance V (h^-1 Mpc) for one batch of z in [0, 10]:
// the grid runs from a = 0.5/11 to 1.1, step h = 1.06e-3. Interpolating the running sum
// errs by at most h^2/8 |f'| and the midpoint sums by h^2/24 |f'(a) - f'(1)|, where
// f = 3e5 / (a^2 H) behaves like a^-1/2 at high z: |f'| is about 1.2e4 at z = 1, 2.5e4 at
// z = 3 and 1.1e5 at z = 10 (Omega_m >= 0.27), and 5e3 at a = 1, whose lookup enters every
// value. That bounds the error by about 3e-3, 5.5e-3 and 2e-2 in the three ranges.
double distance_tolerance(double z) {
  if (z <= 1.0) return 3e-3;
  if (z <= 3.0) return 6e-3;
  return 2e-2;
}

TEST(ReferenceQuadrature, DistancesOfAllTypesAndUnits) {
  const std::vector<double> z = redshifts();
  Attribute input = make_attribute(z);
  for (const named_model& m : models) {
    cosmology c = m.model();
    const double om = m.omega_matter, ol = m.omega_lambda;
    const double x = 3000.0 / std::sqrt(std::fabs((1.0 - om) - ol));  // curvature length
    std::vector<double> chi;
    for (double zi : z)
      chi.push_back(qags([&](double a) { return 3000.0 / (a * a * expansion(a, om, ol)); },
                         1.0 / (1.0 + zi), 1.0));
    for (int type = 0; type <= 3; ++type) {
      for (int h_units : {0, 1}) {
        std::unique_ptr<Attribute> result(c.redshift_to_distance(input, type, h_units));
        const std::vector<double> d = read_all<double>(*result);
        const double s = h_units ? 1.0 : 1.0 / c.h;
        for (std::size_t i = 0; i < z.size(); ++i) {
          const double r = 1.0 + z[i];
          double transverse = chi[i], slope = 1.0;  // slope: d(transverse)/dV
          if (m.curvature_sign > 0) {
            transverse = x * std::sin(chi[i] / x);  // |cos| <= 1: slope stays 1
          } else if (m.curvature_sign < 0) {
            transverse = x * std::sinh(chi[i] / x);
            slope = std::cosh(chi[i] / x);
          }
          double expected = s * chi[i], factor = s;
          if (type == 1) expected = s * chi[i] / r, factor = s / r;
          if (type == 2) expected = s * transverse / r, factor = s * slope / r;
          if (type == 3) expected = s * transverse * r, factor = s * slope * r;
          EXPECT_NEAR(d[i], expected, factor * distance_tolerance(z[i]))
              << m.name << " type " << type << " h_units " << h_units << " z " << z[i];
        }
      }
    }
  }
}

TEST(ReferenceQuadrature, GrowthFactor) {
  const std::vector<double> z = redshifts();
  Attribute input = make_attribute(z);
  for (const named_model& m : models) {
    cosmology c = m.model();
    const double om = m.omega_matter, ol = m.omega_lambda;
    Attribute result = c.redshift_to_growth(input);
    const std::vector<double> d = read_all<double>(result);
    for (std::size_t i = 0; i < z.size(); ++i) {
      const double a = 1.0 / (1.0 + z[i]);
      const double e = expansion(a, om, ol);
      const double integral = qags(
          [&](double b) {
            const double be = b * expansion(b, om, ol);
            return 1.0 / (be * be * be);
          },
          0.0, a);
      const double reference = 2.5 * om * e * integral;
      // The table sums with the right-endpoint rule, step h = 1e-4: it exceeds the integral
      // by h/2 times the integrand at a, an offset 1.25e-4 Omega_m / (a^3 E^2) (1.25e-4 at
      // Omega_m = 1, between 3.4e-5 and 1.25e-4 here). After that offset, the next term
      // (about 0.31 h^2 / a) and linear interpolation leave less than 4e-8 for a >= 1/11.
      const double offset = 1.25e-4 * om / (a * a * a * e * e);
      EXPECT_NEAR(d[i] - reference, offset, 1e-7) << m.name << " z " << z[i];
    }
  }
}


}  // namespace
