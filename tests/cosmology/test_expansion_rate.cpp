#include <gtest/gtest.h>

#include <cmath>

#include "cosmology/cosmology.h"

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
