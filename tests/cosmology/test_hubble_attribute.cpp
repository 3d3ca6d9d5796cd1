/*
 * Checks the element-wise hubble(Attribute&) against known rates and against hubble(double)
 * evaluated at the same scale factors. Each test builds an attribute from a vector, converts it
 * and reads the result back with read_all, so the comparisons cover the whole array and not just
 * one rank's share. One test instead tracks MPI windows and datatypes, to show that the call
 * leaves its input unchanged and keeps no array besides its result.
 */
#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cosmology/cosmology.h"
#include "framework/attribute/attribute_queries.h"
#include "tests/support/attribute_io.h"
#include "tests/support/test_support.h"

namespace {

using fentra_test::make_attribute;
using fentra_test::read_all;

// The element-wise path differs from hubble(double) only in how a^2 and a^3 are formed
// (pow against products): a few ulps.
constexpr double rounding = 1e-14;

TEST(HubbleAttribute, UniformInputsGiveTheKnownRates) {
  struct row {
    double a;
    double expected;
  };
  // With the default 0.27 and 0.73 the curvature term vanishes, so a = 0.5 gives sqrt(0.27 * 8 +
  // 0.73) = sqrt(2.89) = 1.7, times 100.
  for (const row r : {row{1.0, 100.0}, row{0.5, 170.0}}) {
    cosmology c;
    Attribute a = make_attribute(std::vector<double>(9, r.a));
    Attribute h = c.hubble(a);
    EXPECT_EQ(h.type, TYPE_DOUBLE);
    const std::vector<double> values = read_all<double>(h);
    ASSERT_EQ(values.size(), 9u);
    for (double v : values) EXPECT_DOUBLE_EQ(v, r.expected) << "a = " << r.a;
  }
}

TEST(HubbleAttribute, MixedScaleFactorsMatchTheScalarRate) {
  const std::vector<double> scale_factors = {0.013, 0.1, 0.25, 0.5, 0.7, 1.0, 1.5, 3.0, 20.0};
  struct model {
    double omega_matter;
    double omega_lambda;
  };
  // Flat, one whose radicand turns negative for the smaller scale factors, and open.
  for (const model m : {model{0.27, 0.73}, model{0.1, 2.0}, model{0.3, 0.6}}) {
    cosmology c;
    c.omega_matter = m.omega_matter;
    c.omega_lambda = m.omega_lambda;
    Attribute a = make_attribute(scale_factors);
    Attribute h = c.hubble(a);
    const std::vector<double> values = read_all<double>(h);
    ASSERT_EQ(values.size(), scale_factors.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      const double expected = c.hubble(scale_factors[i]);
      // NaN fails every EXPECT_NEAR, so it needs its own branch. With 0.1 and 2.0 the curvature
      // term is -1.1 / a^2, and a = 0.5 gives 0.8 + 2 - 4.4 = -1.6 under the root.
      if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(values[i])) << "a = " << scale_factors[i];
      } else {
        EXPECT_NEAR(values[i], expected, rounding * expected)
            << "Omega_m " << m.omega_matter << ", a = " << scale_factors[i];
      }
    }
  }
}

TEST(HubbleAttribute, LeavesTheInputAndNoOtherArrays) {
  const std::vector<double> scale_factors = {0.2, 0.4, 0.6, 0.8, 1.0};
  cosmology c;
  Attribute a = make_attribute(scale_factors, "scale_factor");
  const fentra_test::input_state kept(a);
  // Taken once the input exists, so the input's own window is not counted as added.
  const mpi_counter::snapshot before;
  {
    fentra_test::stderr_capture messages;
    Attribute h = c.hubble(a);
    EXPECT_EQ(before.windows_added(), 1) << "only the result's window may remain";
    EXPECT_EQ(before.datatypes_added(), 0);
    EXPECT_EQ(messages.text(), "");
  }
  fentra_test::expect_nothing_left(before, "after the result is released");
  kept.expect_unchanged(a);
}

TEST(HubbleAttribute, FloatInputMatchesTheScalarRate) {
  const std::vector<float> scale_factors = {0.05f, 0.25f, 0.5f, 1.0f, 2.0f};
  cosmology c;
  Attribute a = make_attribute(scale_factors);
  Attribute h = c.hubble(a);
  ASSERT_TRUE(h.type == TYPE_FLOAT || h.type == TYPE_DOUBLE);
  std::vector<double> values;
  // The values must be read as the type the result holds; both types are accepted here.
  if (h.type == TYPE_FLOAT) {
    for (float v : read_all<float>(h)) values.push_back(v);
  } else {
    values = read_all<double>(h);
  }
  ASSERT_EQ(values.size(), scale_factors.size());
  // A float path rounds every intermediate to float: a few float ulps.
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Widening the stored float keeps its rounding, so both sides use the same scale factor, not
    // the decimal 0.05.
    const double expected = c.hubble(static_cast<double>(scale_factors[i]));
    EXPECT_NEAR(values[i], expected, 1e-6 * expected) << "a = " << scale_factors[i];
  }
}

}  // namespace
