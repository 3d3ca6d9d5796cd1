#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "cosmology/cosmology.h"
#include "cosmology/table/hubble_arrays.h"
#include "tests/support/bits.h"

TEST(Cosmology, DefaultsInDeclaredOrder) {
  const cosmology c;
  EXPECT_EQ(c.omega_matter, 0.27);
  EXPECT_EQ(c.omega_lambda, 0.73);
  EXPECT_EQ(c.parameter_3, 0.0001);
  EXPECT_EQ(c.parameter_4, 2.73);
  EXPECT_EQ(c.h, 0.71);
  EXPECT_EQ(c.parameter_6, -0.95);
  EXPECT_EQ(c.parameter_7, 1.0);
  EXPECT_EQ(c.parameter_8, -1.0);
  EXPECT_EQ(c.curvature_sign, 0);
  // Members are laid out in the declared order.
  EXPECT_LT(offsetof(cosmology, omega_matter), offsetof(cosmology, omega_lambda));
  EXPECT_LT(offsetof(cosmology, omega_lambda), offsetof(cosmology, h));
  EXPECT_LT(offsetof(cosmology, parameter_8), offsetof(cosmology, curvature_sign));
}

TEST(Cosmology, HubbleAtReferenceScaleFactors) {
  const cosmology c;
  EXPECT_EQ(c.hubble(1.0), 100.0);
  EXPECT_NEAR(c.hubble(0.5), 170.0, 1e-12);
  EXPECT_NEAR(c.hubble(2.0), 87.392791, 1e-6);
}

TEST(Cosmology, HubbleFollowsTheStatedEvaluationOrder) {
  cosmology c;
  c.omega_matter = 0.3;
  c.omega_lambda = 0.65;
  for (double a : {0.013, 0.25, 0.7, 1.0, 3.0}) {
    const double a2 = a * a, a3 = a2 * a;
    const double expected = std::sqrt(c.omega_matter / a3 + c.omega_lambda +
                                      ((1.0 - c.omega_matter) - c.omega_lambda) / a2) * 100.0;
    EXPECT_EQ(c.hubble(a), expected) << "a = " << a;
  }
}

TEST(Cosmology, NegativeRadicandGivesNaNAndParametersAreReadAtEachCall) {
  cosmology c;
  c.omega_matter = 0.0;
  c.omega_lambda = 2.0;  // Omega_k = -1: radicand 2 - 1/a^2 < 0 for a < 1/sqrt(2)
  EXPECT_TRUE(std::isnan(c.hubble(0.5)));
  c.omega_lambda = 0.0;
  c.omega_matter = 1.0;
  EXPECT_NEAR(c.hubble(0.25), 800.0, 1e-9);
  c.omega_matter = 0.3;
  c.omega_lambda = 0.5;  // Omega_k = 0.2: every term of the radicand diverges at a = 0
  EXPECT_TRUE(std::isinf(c.hubble(0.0)));
}

// The expansion rate on plain memory is the scalar H(a) at a = 1 / (1 + z), bit for bit, in
// pieces of any length; NaN where the redshift has no finite positive a.
TEST(HubbleRates, AreTheScalarFormBitForBit) {
  cosmology c;
  c.omega_matter = 0.3;
  c.omega_lambda = 0.9;
  c.curvature_sign = 1;
  std::vector<double> z;
  for (int i = 0; i < 1001; ++i) z.push_back(-0.9 + 0.0123 * i);
  const double inf = std::numeric_limits<double>::infinity();
  for (double odd : {-1.0, -2.0, inf, -inf, std::nan("")}) z.push_back(odd);
  std::vector<double> out(z.size(), -1.0);
  const std::size_t first_piece = 37;
  hubble_rates(c, z.data(), out.data(), first_piece);
  hubble_rates(c, z.data() + first_piece, out.data() + first_piece, z.size() - first_piece);
  for (std::size_t i = 0; i < z.size(); ++i) {
    const bool valid = std::isfinite(z[i]) && z[i] > -1.0;
    const double expected = valid ? c.hubble(1.0 / (1.0 + z[i])) : std::nan("");
    EXPECT_TRUE(fentra_test::same_bits(out[i], expected)) << "z = " << z[i];
  }
}
