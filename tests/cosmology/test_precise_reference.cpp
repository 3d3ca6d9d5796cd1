/*
 * Puts each model of a table through the library's precise distance, growth and distance-inversion
 * calls and holds the answers to bounds between 1e-8 and 1e-10. One table row feeds both the
 * cosmology object and the reference parameters, so the two sides work from the same densities.
 * redshifts() gives an ascending sample that goes in as one Attribute, and results are read back
 * in the same order. Errors are folded into a worst record per sweep, so a failed bound names a
 * single redshift.
 */
#include <gtest/gtest.h>
#include <mpi.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cosmology/cosmology.h"
#include "tests/support/attribute_io.h"
#include "tests/support/cosmology_reference.h"
#include "tests/support/test_support.h"
#include "tests/support/cosmology_models.h"

// The precise forms against adaptive quadrature (GSL QAGS) of their defining integrals
// and against the closed form of the flat growth factor, in flat, open and closed models
// with Omega_m from 0.05 to 2 and redshifts from blueshifts near -1 up to 1100.
namespace {

using fentra_test::make_attribute;
using fentra_test::read_all;
namespace ref = cosmology_reference;

constexpr double hubble_length = 2997.92458;  // c/H0 in h^-1 Mpc, c = 299792.458 km/s

struct model {
  const char* name;
  double omega_matter;
  double omega_lambda;
  int curvature_sign;
  double lowest_z;  // blueshifts tested down to here (the model may stop expanding)
};

// With matter 2 and no lambda, E^2 = 2(1+z)^3 - (1+z)^2 reaches zero at z = -0.5, so that row
// stops at -0.4. Adding lambda 0.7 gives 2(1+z)^3 - 1.7(1+z)^2 + 0.7, which stays positive, and
// the sweep can go down to -0.9.
const model models[] = {
    {"flat 0.05", 0.05, 0.95, 0, -0.9},  {"flat 0.3", 0.3, 0.7, 0, -0.9},
    {"flat 1", 1.0, 0.0, 0, -0.9},       {"open 0.05", 0.05, 0.0, -1, -0.9},
    {"open 0.3", 0.3, 0.6, -1, -0.9},    {"closed 0.3", 0.3, 0.8, +1, -0.9},
    {"closed 2", 2.0, 0.0, +1, -0.4},    {"closed 2 lambda", 2.0, 0.7, +1, -0.9},
};

cosmology make(const model& m) {
  return fentra_test::cosmology_with(m.omega_matter, m.omega_lambda, m.curvature_sign);
}

// Redshifts from lowest up to 1100: blueshifts, |z| down to 1e-9 on both sides, 0, and a
// logarithmic sweep from 1e-4 to 1100.
std::vector<double> redshifts(double lowest) {
  std::vector<double> z;
  // Values are appended in ascending order. With lowest = 0 no blueshift passes the filter and
  // z[0] is exactly 0, which DistanceToRedshift relies on.
  for (double b : {-0.9, -0.7, -0.5, -0.4, -0.2, -0.05, -1e-3, -1e-4, -3e-5, -1e-6, -1e-9})
    if (b >= lowest) z.push_back(b);
  z.push_back(0.0);
  for (double s : {1e-9, 1e-6, 3e-5}) z.push_back(s);
  for (int i = 0; i <= 42; ++i) z.push_back(1e-4 * std::pow(1.1e7, i / 42.0));  // to 1100
  // The last power can miss 1100 by rounding, so the end point is set exactly.
  z.back() = 1100.0;
  return z;
}

// Divides by expected, so callers must deal with a zero expectation themselves.
double relative_error(double value, double expected) {
  return std::fabs(value - expected) / std::fabs(expected);
}

// The worst relative error of a sweep, with the redshift where it occurs; NaN counts as
// the worst.
struct worst {
  double error = 0.0;
  double z = 0.0;
  void add(double e, double at) {
    if (!(e <= error)) error = e, z = at;
  }
};

TEST(PreciseReference, DistancesOfAllTypesAndUnits) {
  for (const model& m : models) {
    cosmology c = make(m);
    const ref::parameters p{m.omega_matter, m.omega_lambda};
    const std::vector<double> z = redshifts(m.lowest_z);
    Attribute input = make_attribute(z);
    // Curvature in units of H0/c, to go with chi in units of c/H0. Flat models never divide by it.
    const double k = std::sqrt(std::fabs(p.omega_k()));
    for (int type = 0; type <= 3; ++type) {
      for (int h_units : {0, 1}) {
        std::unique_ptr<Attribute> result(c.redshift_to_distance_precise(input, type, h_units));
        const std::vector<double> d = read_all<double>(*result);
        // With h_units 0 the factor h^-1 is worked into the number: h = 0.5 would turn 2997.92458
        // into 5995.84916.
        const double scale = hubble_length * (h_units ? 1.0 : 1.0 / c.h);
        // Redshifts with |z| below 1e-4 get the looser bound of 1e-8; -1e-4 and 1e-4 themselves
        // already count as large.
        worst small, large;
        for (std::size_t i = 0; i < z.size(); ++i) {
          // The distance to z = 0 must be exactly zero, and a relative error would be 0/0 there.
          if (z[i] == 0.0) {
            EXPECT_EQ(d[i], 0.0) << m.name << " type " << type;
            continue;
          }
          const double chi = ref::comoving(p, z[i]);
          double transverse = chi;
          if (m.curvature_sign > 0) transverse = std::sin(k * chi) / k;
          if (m.curvature_sign < 0) transverse = std::sinh(k * chi) / k;
          const double r = 1.0 + z[i];
          // Type 0 is the line-of-sight comoving distance, 1 the same divided by 1+z, 2 the
          // angular diameter distance and 3 the luminosity distance. At z = 1 types 2 and 3 are
          // half and twice the transverse distance.
          const double expected = scale * (type == 0   ? chi
                                           : type == 1 ? chi / r
                                           : type == 2 ? transverse / r
                                                       : transverse * r);
          (std::fabs(z[i]) < 1e-4 ? small : large).add(relative_error(d[i], expected), z[i]);
        }
        EXPECT_LE(small.error, 1e-8) << m.name << " type " << type << " h_units " << h_units
                                     << " z " << small.z;
        EXPECT_LE(large.error, 1e-9) << m.name << " type " << type << " h_units " << h_units
                                     << " z " << large.z;
      }
    }
  }
}

TEST(PreciseReference, GrowthFactorBothNormalisationsAndGrowthRate) {
  for (const model& m : models) {
    cosmology c = make(m);
    const ref::parameters p{m.omega_matter, m.omega_lambda};
    std::vector<double> z;
    // The maximum raises the -0.9 rows to -0.4, so growth is tested from -0.4 upwards in every
    // model.
    for (double zi : redshifts(std::max(m.lowest_z, -0.4))) z.push_back(zi);
    Attribute input = make_attribute(z);
    const std::vector<double> early = read_all<double>(c.redshift_to_growth_precise(input, 0));
    const std::vector<double> today = read_all<double>(c.redshift_to_growth_precise(input, 1));
    const std::vector<double> rate = read_all<double>(c.redshift_to_growth_rate(input));
    const double d0 = ref::growth(p, 0.0);
    worst e0, e1, ef;
    for (std::size_t i = 0; i < z.size(); ++i) {
      const double d = ref::growth(p, z[i]);
      e0.add(relative_error(early[i], d), z[i]);
      e1.add(relative_error(today[i], d / d0), z[i]);
      ef.add(relative_error(rate[i], ref::growth_rate(p, z[i])), z[i]);
      // Normalising to today has to give exactly 1 at z = 0, not just a value within the
      // tolerance.
      if (z[i] == 0.0) {
        EXPECT_EQ(today[i], 1.0) << m.name;
      }
    }
    EXPECT_LE(e0.error, 1e-10) << m.name << " D -> a, z " << e0.z;
    EXPECT_LE(e1.error, 1e-10) << m.name << " D(0) = 1, z " << e1.z;
    EXPECT_LE(ef.error, 1e-9) << m.name << " growth rate, z " << ef.z;
  }
}

TEST(PreciseReference, FlatGrowthMatchesTheHypergeometricClosedForm) {
  for (const model& m : models) {
    // The closed form holds only without curvature, so the open and closed rows are skipped.
    if (m.curvature_sign != 0) continue;
    cosmology c = make(m);
    const ref::parameters p{m.omega_matter, m.omega_lambda};
    const std::vector<double> z = redshifts(-0.4);
    Attribute input = make_attribute(z);
    const std::vector<double> d = read_all<double>(c.redshift_to_growth_precise(input, 0));
    const std::vector<double> f = read_all<double>(c.redshift_to_growth_rate(input));
    worst ed, ef;
    for (std::size_t i = 0; i < z.size(); ++i) {
      ed.add(relative_error(d[i], ref::flat_growth(p, z[i])), z[i]);
      ef.add(relative_error(f[i], ref::flat_growth_rate(p, z[i])), z[i]);
    }
    EXPECT_LE(ed.error, 1e-10) << m.name << " z " << ed.z;
    EXPECT_LE(ef.error, 1e-9) << m.name << " z " << ef.z;
  }
}

// The inverse: from the exact distances, and round trips through the precise distance.
TEST(PreciseReference, DistanceToRedshift) {
  for (const model& m : models) {
    cosmology c = make(m);
    const ref::parameters p{m.omega_matter, m.omega_lambda};
    std::vector<double> z;
    for (double zi : redshifts(0.0)) z.push_back(zi);
    for (int h_units : {0, 1}) {
      const double scale = hubble_length * (h_units ? 1.0 : 1.0 / c.h);
      std::vector<double> exact;
      for (double zi : z) exact.push_back(scale * ref::comoving(p, zi));
      Attribute from_exact = make_attribute(exact);
      Attribute redshift = make_attribute(z);
      // Type 0 is used because the inverse receives only a distance and its unit, and both
      // directions must be given the same h_units.
      std::unique_ptr<Attribute> precise(c.redshift_to_distance_precise(redshift, 0, h_units));
      std::unique_ptr<Attribute> back(c.distance_to_redshift(*precise, h_units));
      std::unique_ptr<Attribute> inverted(c.distance_to_redshift(from_exact, h_units));
      const std::vector<double> round_trip = read_all<double>(*back);
      const std::vector<double> from_reference = read_all<double>(*inverted);
      worst trip, reference;
      for (std::size_t i = 0; i < z.size(); ++i) {
        // Dividing by 1+z keeps the measure finite at z = 0; at z = 1100 the bound of 1e-9 allows
        // an absolute error of about 1.1e-6.
        trip.add(std::fabs(round_trip[i] - z[i]) / (1.0 + z[i]), z[i]);
        reference.add(std::fabs(from_reference[i] - z[i]) / (1.0 + z[i]), z[i]);
      }
      EXPECT_EQ(round_trip[0], 0.0) << m.name;
      EXPECT_LE(trip.error, 1e-9) << m.name << " round trip, h_units " << h_units << " z " << trip.z;
      EXPECT_LE(reference.error, 1e-9) << m.name << " exact distances, h_units " << h_units
                                       << " z " << reference.z;
    }
  }
}

}  // namespace
