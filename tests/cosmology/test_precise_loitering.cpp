// The precise forms close to loitering and to a recollapse, where the integrands peak
// sharply: the fits refine until they hold (distances, transverse distances and the
// inverse against GSL's adaptive quadrature), and a blueshift next to the recollapse,
// whose scale factor itself carries the rounding of 1 / (1 + z), is computed to what that
// allows and reported in one line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cosmology/cosmology.h"
#include "cosmology/precise/arrays.h"
#include "tests/support/cosmology_models.h"
#include "tests/support/cosmology_reference.h"
#include "tests/support/test_support.h"

namespace {

constexpr double hubble_length = 2997.92458;  // Mpc/h

TEST(PreciseLoitering, DistancesAndTheInverseHoldNearLoitering) {
  std::vector<double> z;
  for (int i = 0; i <= 80; ++i) z.push_back(std::pow(10.0, -2.0 + 3.0 * i / 80.0));
  for (double gap : {1e-5, 1e-6, 1e-7}) {
    const cosmology c = fentra_test::cosmology_with(0.1, 1.35 - gap, 1);
    const cosmology_reference::parameters p{0.1, 1.35 - gap};
    const double k = std::sqrt(-p.omega_k());
    std::vector<double> chi(z.size()), transverse(z.size()), back(z.size());
    precise_distances(c, z.data(), chi.data(), z.size(), 0, 1);
    precise_distances(c, z.data(), transverse.data(), z.size(), 2, 1);
    precise_redshifts(c, chi.data(), back.data(), z.size(), 1);
    double worst_chi = 0.0, worst_transverse = 0.0, worst_inverse = 0.0;
    // sin(k chi) / k near the antipode magnifies the relative error of chi by k chi cot(k chi).
    double transverse_condition = 1.0;
    for (std::size_t i = 0; i < z.size(); ++i) {
      const double expected = cosmology_reference::comoving(p, z[i]);
      const double expected_transverse = std::sin(k * expected) / k;
      transverse_condition =
          std::max(transverse_condition, std::fabs(k * expected / std::tan(k * expected)));
      worst_chi = std::max(worst_chi, std::fabs(chi[i] / hubble_length - expected) / expected);
      worst_transverse =
          std::max(worst_transverse, std::fabs(transverse[i] * (1.0 + z[i]) / hubble_length -
                                               expected_transverse) /
                                         expected_transverse);
      worst_inverse = std::max(worst_inverse, std::fabs(back[i] - z[i]) / (1.0 + z[i]));
    }
    EXPECT_LE(worst_chi, 1e-10) << gap;
    EXPECT_LE(worst_transverse, 1e-10 * transverse_condition) << gap;
    EXPECT_LE(worst_inverse, 1e-9) << gap;
  }
}

// D = 2.5 Omega_m E(a) integral_0^a db / (b E(b))^3 for Omega_m = 3 without Lambda, with
// the part beyond a = 1 over t = sqrt(1.5 - b), in which QAGS keeps its precision up to
// the recollapse at b = 1.5.
double growth_without_lambda(double a) {
  const cosmology_reference::parameters p{3.0, 0.0};
  auto in_b = [](double b) { return std::pow(b / (3.0 - 2.0 * b), 1.5); };
  auto in_t = [](double t) {
    const double b = 1.5 - t * t;
    return std::pow(b, 1.5) / (std::sqrt(2.0) * t * t);
  };
  const double integral = cosmology_reference::qags(in_b, 0.0, 1.0) +
                          cosmology_reference::qags(in_t, std::sqrt(1.5 - a), std::sqrt(0.5));
  return 2.5 * 3.0 * std::sqrt(p.e2(a)) * integral;
}

TEST(PreciseLoitering, GrowthNextToTheRecollapseIsReported) {
  // Omega_m = 3, no Lambda: recollapse at a = 1.5, z = -1/3.
  const cosmology c = fentra_test::cosmology_with(3.0, 0.0, 1);
  const double z_far = -0.3, z_near = -0.3333333333;
  double d_far = 0.0, d_near = 0.0;
  fentra_test::stderr_capture far_lines;
  precise_growth(c, &z_far, &d_far, 1, 0);
  EXPECT_TRUE(far_lines.lines().empty());
  EXPECT_NEAR(d_far / growth_without_lambda(1.0 / (1.0 + z_far)), 1.0, 1e-10);
  fentra_test::stderr_capture near_lines;
  precise_growth(c, &z_near, &d_near, 1, 0);
  // 1 / (1 + z) rounds by 1e-16, which is 2e-6 of 1.5 - a here.
  EXPECT_NEAR(d_near / growth_without_lambda(1.0 / (1.0 + z_near)), 1.0, 1e-5);
  ASSERT_EQ(near_lines.lines().size(), 1u);
  EXPECT_NE(near_lines.lines()[0].find("WARNING in fentracosmology: the growth factor of Omega_m 3"),
            std::string::npos)
      << near_lines.lines()[0];
}

}  // namespace
