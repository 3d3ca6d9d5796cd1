// The closed form of the flat cosmological constant models' distance: the class's one
// function G against GSL's quadrature, across the seam of its two variables; and the
// distances, distance modulus and inverses a new model takes from it by the automatic
// method, against the independent reference of tests/support/model_reference.h, from
// Einstein-de Sitter (Omega_Lambda = 0) to Omega_m = 1e-3 (the least a model takes), z from blueshifts to 1e12.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cosmology/model/flat_constant_distance.h"
#include "cosmology/model/model.h"
#include "cosmology/quantities/kernels.h"
#include "tests/support/bits.h"
#include "tests/support/model_reference.h"

namespace {

using fentra::evaluation_method;
using fentra::quantity;
using fentra::units;

double relative(double value, double expected) {
  return std::fabs(value - expected) / std::fabs(expected);
}

// G(x) = 2 integral_0^sqrt(x) (1 + w^6)^(-1/2) dw (t = w^2), by QAGS.
double g_reference(double x) {
  return 2.0 * fentra_test::qags([](double w) { return 1.0 / std::sqrt(1.0 + std::pow(w, 6)); },
                                 0.0, std::sqrt(x));
}

TEST(FlatConstantDistance, UniversalFunctionAgreesWithQuadrature) {
  for (double x : {1e-12, 1e-4, 0.1, 0.5, 0.9, 1.0, 1.1, 2.0, 7.0, 40.0, 300.0}) {
    SCOPED_TRACE("x = " + std::to_string(x));
    EXPECT_LE(relative(fentra::flat_constant_universal(x), g_reference(x)), 1e-13);
    EXPECT_LE(relative(fentra::flat_constant_universal(x), fentra::flat_constant_universal_integral(x)),
              2e-15);
  }
  EXPECT_EQ(fentra::flat_constant_universal(0.0), 0.0);
}

// Either side of x = 1 the two forms (g below, G(inf) and h above) meet: a wrong G(inf) or
// h would open a step there.
TEST(FlatConstantDistance, TheTwoFormsMeetAtOne) {
  const double below = fentra::flat_constant_universal(1.0);
  const double above = fentra::flat_constant_universal(std::nextafter(1.0, 2.0));
  EXPECT_LE(relative(above, below), 2e-15);
  // And G(inf) is approached as G(inf) - 1/x.
  const double far = 1e8;
  EXPECT_LE(relative(fentra::flat_constant_universal(far) + 1.0 / far,
                     fentra::flat_constant_universal(1e300)),
            1e-15);
}

struct flat_case {
  const char* name;
  double omega_m;
};

const flat_case cases[] = {
    {"usual", 0.3},  {"Einstein-de Sitter", 1.0}, {"nearly matter", 0.999},
    {"little matter", 0.01}, {"least matter", 1e-3},
    // Omega_m / Omega_Lambda = (3/4)^3: the integrand's singularity nearest today, 0.5 from
    // u = 1, which bounds the series' convergence there.
    {"nearest singularity", 27.0 / 91.0},
};

fentra::model flat_model(double omega_m) {
  fentra::model_parameters p;
  p.omega_m = omega_m;
  p.h = 0.7;
  p.t_cmb = 0.0;
  return fentra::model::flat(p);
}

std::vector<double> automatic(const fentra::model& m, quantity q, const std::vector<double>& z) {
  std::vector<double> out(z.size());
  fentra::evaluate(m, q, z.data(), out.data(), z.size(), units::mpc_over_h,
                   fentra::growth_normalisation::today, evaluation_method::automatic);
  return out;
}

constexpr double hubble_mpc = 2997.92458;  // c / H0 in Mpc/h
// Both sides of the seam where the series near today takes over (m = 1/64, z = 0.0320),
// both sides of x = a s = 1 in the usual model (z = 0.326), and far beyond.
const std::vector<double> redshifts = {1e-9, 1e-6, 1e-3, 0.0319, 0.0321, 0.05, 0.3, 0.326,
                                       0.327, 1.0, 3.0, 100.0, 1100.0, 1e5, 1e8, 1e12};

TEST(FlatConstantDistance, DistancesAgreeWithTheReference) {
  for (const flat_case& c : cases) {
    SCOPED_TRACE(c.name);
    const fentra::model m = flat_model(c.omega_m);
    ASSERT_TRUE(m.shape().closed_form_distance());
    const model_reference::background r(
        {c.omega_m, 1.0 - c.omega_m, 0.7, -1.0, 0.0, 0.0, 3.046, {{0.0, 0.0, 0.0}}, true});
    const std::vector<double> chi = automatic(m, quantity::comoving, redshifts);
    const std::vector<double> mu = automatic(m, quantity::distance_modulus, redshifts);
    for (std::size_t i = 0; i < redshifts.size(); ++i) {
      const double z = redshifts[i];
      SCOPED_TRACE("z = " + std::to_string(z));
      // The reference's own quadrature holds to 1e-9 below z = 1e-4.
      const double tol = z >= 1e-4 ? 1e-10 : 1e-9;
      const double x = r.comoving(z);
      EXPECT_LE(relative(chi[i], x * hubble_mpc), tol);
      const double reference_mu = 5.0 * std::log10(x * (1.0 + z) * hubble_mpc / 0.7 * 1e6) - 5.0;
      EXPECT_NEAR(mu[i], reference_mu, 1e-9);
      if (c.omega_m == 1.0) {  // chi = 2 (1 - sqrt(a)) c / H0, formed without cancellation
        const double s = std::sqrt(1.0 + z);
        EXPECT_LE(relative(chi[i], 2.0 * z / (s * (s + 1.0)) * hubble_mpc), 1e-14);
      }
    }
  }
}

// chi = integral_0^m 2 (Omega_m + Omega_Lambda (1 - t)^6)^(-1/2) dt, in t = 1 - u so that
// small m keep their precision, by QAGS.
double chi_reference(double omega_m, double m) {
  const double omega_lambda = 1.0 - omega_m;
  return fentra_test::qags(
      [=](double t) { return 2.0 / std::sqrt(omega_m + omega_lambda * std::pow(1.0 - t, 6)); },
      0.0, m);
}

// The closed form itself at m = 1 - sqrt(a) from 1e-12 to 1, densely and at both sides of
// the seam of the series near today, against QAGS: far inside the 1e-10 the distances
// promise (the difference of the two K values loses up to about 900 times their
// rounding just beyond the seam), so that a fit or a series that had lost digits shows.
TEST(FlatConstantDistance, ClosedFormAgreesWithQuadratureAtEveryGap) {
  std::vector<double> gaps;
  for (int k = 0; k <= 240; ++k) gaps.push_back(std::pow(10.0, -12.0 + 12.0 * k / 240.0));
  for (double seam : {1.0 / 64.0, 1.0 - std::sqrt(1.0 / std::cbrt(0.7 / 0.3))})
    for (double step : {-1e-9, -1e-15, 0.0, 1e-15, 1e-9}) gaps.push_back(seam + step);
  for (const flat_case& c : cases) {
    SCOPED_TRACE(c.name);
    const fentra::flat_constant_distance closed(c.omega_m, 1.0 - c.omega_m);
    std::vector<double> chi(gaps.size());
    closed.distance_each(gaps.data(), chi.data(), static_cast<int>(gaps.size()));
    for (std::size_t i = 0; i < gaps.size(); ++i)
      EXPECT_LE(relative(chi[i], chi_reference(c.omega_m, gaps[i])), 1e-12) << "m = " << gaps[i];
    EXPECT_LE(relative(closed.horizon(), chi_reference(c.omega_m, 1.0)), 1e-12);
  }
}

// Each value's bits depend on that value alone, not on where it stands in the array: the
// same m at every position of arrays of many lengths (vector bodies and scalar
// remainders of every size), among other values, gives the bits it gives alone. The m
// straddle the seams (near today; x = a s = 1) and the ends.
TEST(FlatConstantDistance, EachValueKeepsItsBitsAtEveryPosition) {
  const std::vector<double> probes = {0.0, 1e-12, 1.0 / 64.0, std::nextafter(1.0 / 64.0, 0.0),
                                      0.1, 1.0 - std::sqrt(1.0 / std::cbrt(0.7 / 0.3)), 0.5,
                                      1.0 - 1e-6, 1.0};
  const int lengths[] = {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 31, 33, 64, 127, 129};
  for (const flat_case& c : cases) {
    SCOPED_TRACE(c.name);
    const fentra::flat_constant_distance closed(c.omega_m, 1.0 - c.omega_m);
    for (double probe : probes) {
      double alone = 0.0;
      closed.distance_each(&probe, &alone, 1);
      for (int n : lengths) {
        std::vector<double> m(static_cast<std::size_t>(n)), chi(m.size());
        for (int position = 0; position < n; ++position) {
          for (int j = 0; j < n; ++j) m[j] = 0.37 * j / n;  // others, both sides of the seams
          m[position] = probe;
          closed.distance_each(m.data(), chi.data(), n);
          ASSERT_TRUE(fentra_test::identical_bits(chi[position], alone))
              << "m = " << probe << ", n = " << n << ", position " << position;
        }
      }
    }
  }
}

// The same through the whole call, the distance modulus by the automatic method: a
// redshift at every position of calls of several lengths (within one chunk, across chunk
// ends, a supernova sample's length) has the bits it has alone.
TEST(FlatConstantDistance, ModulusKeepsItsBitsAtEveryPosition) {
  const std::vector<double> probes = {1e-9, 0.0319, 0.0321, 0.326, 2.0, 1e12};
  for (const flat_case& c : {cases[0], cases[4]}) {
    SCOPED_TRACE(c.name);
    const fentra::model m = flat_model(c.omega_m);
    for (double probe : probes) {
      const double alone = automatic(m, quantity::distance_modulus, {probe})[0];
      for (std::size_t n : {3, 255, 257, 1701}) {
        std::vector<double> z(n);
        for (std::size_t position = 0; position < n; ++position) {
          for (std::size_t j = 0; j < n; ++j) z[j] = 2.3 * j / n;
          z[position] = probe;
          const std::vector<double> mu = automatic(m, quantity::distance_modulus, z);
          ASSERT_TRUE(fentra_test::identical_bits(mu[position], alone))
              << "z = " << probe << ", n = " << n << ", position " << position;
        }
      }
    }
  }
}

// Today exactly 0; blueshifts, infinity and NaN as the fitted method gives them; and the
// same bits for a redshift alone as among others.
TEST(FlatConstantDistance, EdgesAndBitsOfEachRedshift) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> z = {0.0, -0.5, -1e-6, inf, std::nan(""), 0.02, 2.0};
  for (const flat_case& c : cases) {
    SCOPED_TRACE(c.name);
    const fentra::model m = flat_model(c.omega_m);
    const std::vector<double> together = automatic(m, quantity::comoving, z);
    EXPECT_EQ(together[0], 0.0);
    std::vector<double> fitted(z.size());
    fentra::evaluate(m, quantity::comoving, z.data(), fitted.data(), z.size(), units::mpc_over_h);
    for (std::size_t i = 0; i < z.size(); ++i) {
      SCOPED_TRACE("z = " + std::to_string(z[i]));
      const std::vector<double> alone = automatic(m, quantity::comoving, {z[i]});
      EXPECT_TRUE(fentra_test::same_bits(alone[0], together[i]));
      if (!(z[i] > 0.0 && z[i] < inf)) {
        EXPECT_TRUE(fentra_test::same_bits(together[i], fitted[i]));
      } else {
        EXPECT_LE(relative(together[i], fitted[i]), 1e-10);
      }
    }
  }
}

// The inverses by the automatic method (Newton steps on the closed form) give back the
// reference's redshift to 1e-9 (1 + z).
TEST(FlatConstantDistance, InversesRecoverTheRedshift) {
  const std::vector<double> zs = {1e-4, 0.05, 0.3, 1.0, 3.0, 100.0};
  for (const flat_case& c : cases) {
    SCOPED_TRACE(c.name);
    const fentra::model m = flat_model(c.omega_m);
    const model_reference::background r(
        {c.omega_m, 1.0 - c.omega_m, 0.7, -1.0, 0.0, 0.0, 3.046, {{0.0, 0.0, 0.0}}, true});
    for (quantity q : {quantity::comoving, quantity::distance_modulus}) {
      SCOPED_TRACE(fentra::describe(q).name);
      std::vector<double> values, found(zs.size());
      for (double z : zs) {
        const double x = r.comoving(z) * hubble_mpc;
        values.push_back(q == quantity::comoving
                             ? x
                             : 5.0 * std::log10(x * (1.0 + z) / 0.7 * 1e6) - 5.0);
      }
      fentra::redshift_at(m, q, values.data(), found.data(), zs.size(), units::mpc_over_h,
                          evaluation_method::automatic);
      for (std::size_t i = 0; i < zs.size(); ++i)
        EXPECT_NEAR(found[i], zs[i], 1e-9 * (1.0 + zs[i])) << "z = " << zs[i];
    }
  }
}

}  // namespace
