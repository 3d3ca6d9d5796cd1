#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cosmology/cosmology.h"
#include "framework/attribute/attribute_queries.h"
#include "tests/support/attribute_io.h"
#include "tests/support/messages.h"
#include "tests/support/test_support.h"

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

using fentra_test::make_attribute;
using fentra_test::read_all;

std::vector<double> growth(cosmology& c, const std::vector<double>& z) {
  Attribute input = make_attribute(z);
  Attribute d = c.redshift_to_growth(input);
  EXPECT_EQ(d.type, TYPE_DOUBLE);
  return read_all<double>(d);
}

bool owns_elements(const Attribute& a) {
  const std::vector<int> own = attribute_distribution_index(a, fentra_test::rank());
  return own[1] >= own[0];
}

TEST(RedshiftToGrowth, DefaultModelReferenceValues) {
  cosmology c;
  fentra_test::stderr_capture messages;
  const std::vector<double> d = growth(c, {0.0, 0.5, 1.0, 2.0});
  ASSERT_EQ(d.size(), 4u);
  // Quoted to five decimals: half a unit of the last digit.
  EXPECT_NEAR(d[0], 0.76004, 5e-6);
  EXPECT_NEAR(d[1], 0.59462, 5e-6);
  EXPECT_NEAR(d[2], 0.47344, 5e-6);
  EXPECT_NEAR(d[3], 0.32765, 5e-6);
  EXPECT_EQ(messages.text(), "");
}

TEST(RedshiftToGrowth, MatterOnlyModelFollowsTheScaleFactor) {
  cosmology c;
  c.omega_matter = 1.0;
  c.omega_lambda = 0.0;
  const std::vector<double> z = {0.0, 0.25, 0.5, 1.0, 2.0, 4.0, 9.0};
  const std::vector<double> d = growth(c, z);
  // D = a exactly; the right-endpoint rule with step h = 1e-4 adds 2.5 h / 2 = 1.25e-4.
  // The next term of the rule, 0.3125 h^2 / a, stays below 3.2e-8 for a >= 0.1, and D is
  // linear in a, so interpolation adds nothing.
  for (std::size_t i = 0; i < z.size(); ++i)
    EXPECT_NEAR(d[i] - 1.0 / (1.0 + z[i]), 1.25e-4, 1e-7) << "z = " << z[i];
}

TEST(RedshiftToGrowth, ScaleFactorsOutsideTheTable) {
  cosmology c;
  const double today = growth(c, {0.0})[0];
  EXPECT_NEAR(today, 0.76004, 5e-6);

  // z <= 0: today's value; NaN and z = -1: NaN; z < -1: 0.
  const std::vector<double> z = {-0.5, -1e-9, -0.999, nan_value, -1.0, -1.5, -10.0, -inf};
  const std::vector<double> d = growth(c, z);
  ASSERT_EQ(d.size(), z.size());
  for (int i : {0, 1, 2}) EXPECT_EQ(d[i], today) << "z = " << z[i];
  for (int i : {3, 4}) EXPECT_TRUE(std::isnan(d[i])) << "z = " << z[i] << " gave " << d[i];
  for (int i : {5, 6, 7}) EXPECT_EQ(d[i], 0.0) << "z = " << z[i];

  // a below the first step (1e-4): between 0 and the first entry, proportional to a.
  // z = 9999 puts a on the first entry.
  const std::vector<double> high = {9999.0, 1.5e4, 1e5, 1e7};
  const std::vector<double> g = growth(c, high);
  const double first_entry = g[0];
  EXPECT_GT(first_entry, 0.0);
  for (std::size_t i = 1; i < high.size(); ++i) {
    const double a = 1.0 / (1.0 + high[i]);
    EXPECT_GT(g[i], 0.0) << "z = " << high[i];
    EXPECT_LT(g[i], first_entry) << "z = " << high[i];
    EXPECT_NEAR(g[i], first_entry * a / (1.0 / (1.0 + high[0])), 1e-12 * first_entry)
        << "z = " << high[i];
  }
}

TEST(RedshiftToGrowth, ResultIsACopyOfTheInputWithGrowthFactors) {
  cosmology c;
  const std::vector<double> z = {0.0, 0.5, 1.0, 2.0, 0.5, 3.0};
  Attribute input = make_attribute(z, "redshift");
  const fentra_test::input_state kept(input);
  Context* const context = input.context;
  const mpi_counter::snapshot before;
  {
    fentra_test::stderr_capture messages;
    Attribute d = c.redshift_to_growth(input);
    EXPECT_EQ(before.windows_added(), 1) << "only the result's window may remain";
    EXPECT_EQ(before.datatypes_added(), 0);
    EXPECT_EQ(d.name, "redshift");
    EXPECT_EQ(d.context, context);
    EXPECT_EQ(d.type, TYPE_DOUBLE);
    const std::vector<double> values = read_all<double>(d);
    ASSERT_EQ(values.size(), z.size());
    // Every element was overwritten: each is a growth factor, not its redshift.
    for (std::size_t i = 0; i < z.size(); ++i) {
      EXPECT_GT(values[i], 0.0);
      EXPECT_LE(values[i], values[0]) << "D falls with z";
    }
    EXPECT_EQ(values[1], values[4]);
    EXPECT_NEAR(values[2], 0.47344, 5e-6);
    EXPECT_EQ(messages.text(), "");
  }
  fentra_test::expect_nothing_left(before, "after the result is released");
  kept.expect_unchanged(input);
}

// Floats are widened and converted as doubles; the result holds doubles, with the input's
// name and Context.
TEST(RedshiftToGrowth, FloatInputIsConvertedToDoubles) {
  cosmology c;
  const std::vector<float> z = {0.0f, 0.5f, 1.0f, 2.0f};
  Attribute input = make_attribute(z, "zf");
  fentra_test::stderr_capture messages;
  Attribute d = c.redshift_to_growth(input);
  EXPECT_EQ(messages.text(), "");
  EXPECT_EQ(d.type, TYPE_DOUBLE);
  EXPECT_EQ(d.name, "zf");
  EXPECT_EQ(d.context, input.context);
  const std::vector<double> got = read_all<double>(d);
  EXPECT_EQ(got, growth(c, {0.0, 0.5, 1.0, 2.0}));
  EXPECT_NEAR(got[2], 0.47344, 5e-6);
  EXPECT_EQ(read_all<float>(input), z) << "input changed";
}

// Any other element type is not read as redshifts: both warnings on every rank that holds
// elements, and the result equals the input.
TEST(RedshiftToGrowth, IntInputIsReportedAndReturnedUnchanged) {
  cosmology c;
  const std::vector<int> z = {0, 1, 2};
  Attribute input = make_attribute(z, "zi");
  const bool holds = owns_elements(input);
  fentra_test::stderr_capture messages;
  Attribute d = c.redshift_to_growth(input);
  const std::vector<std::string> expected =
      holds ? std::vector<std::string>{fentra_test::messages::not_returned,
                                       fentra_test::messages::not_set}
            : std::vector<std::string>{};
  EXPECT_EQ(messages.lines(), expected);
  EXPECT_EQ(d.type, TYPE_INT);
  EXPECT_EQ(d.name, "zi");
  EXPECT_EQ(read_all<int>(d), z);
}

TEST(RedshiftToGrowth, SingleElementOnManyRanks) {
  cosmology c;
  fentra_test::stderr_capture messages;
  const std::vector<double> d = growth(c, {1.0});
  ASSERT_EQ(d.size(), 1u);
  EXPECT_NEAR(d[0], 0.47344, 5e-6);
  EXPECT_EQ(messages.text(), "");
}

}  // namespace
