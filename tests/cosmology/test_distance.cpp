#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "cosmology/cosmology.h"
#include "framework/attribute/attribute_queries.h"
#include "tests/support/attribute_io.h"
#include "tests/support/messages.h"
#include "tests/support/test_support.h"
#include "tests/support/cosmology_models.h"

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

using fentra_test::make_attribute;
using fentra_test::read_all;

// Runs the distance operation and returns the result's elements; the result is released.
std::vector<double> distances(cosmology& c, Attribute& z, int type, int h_units) {
  std::unique_ptr<Attribute> result(c.redshift_to_distance(z, type, h_units));
  EXPECT_EQ(result->type, TYPE_DOUBLE);
  return read_all<double>(*result);
}

using fentra_test::cosmology_with;

// The curvature length c / (H0 sqrt|Omega_k|) in h^-1 Mpc.
double curvature_length(const cosmology& c) {
  return 300000.0 / (100.0 * std::sqrt(std::fabs((1.0 - c.omega_matter) - c.omega_lambda)));
}

// The table of running sums exactly as the operation builds it, for checking which scale
// factors the grid covers. Returns the line-of-sight distance for each redshift.
std::vector<double> model_table_distances(const cosmology& c, const std::vector<double>& z,
                                          double a_min, double a_max) {
  const double step = (a_max - a_min) / 999;
  const double l = 300000.0 * step;
  std::vector<double> entry(1000);
  entry[0] = 0.5 * l / (a_min * a_min * c.hubble(a_min) + 0.01);
  double m = a_min + step / 2;
  for (int i = 1; i < 1000; ++i, m += step) entry[i] = entry[i - 1] + l / (m * m * c.hubble(m));
  auto at = [&](double x) {
    const double p = (x - a_min) / step;
    const int i = std::min(998, std::max(0, static_cast<int>(p)));
    const double f = p - i;
    return (1 - f) * entry[i] + f * entry[i + 1];
  };
  std::vector<double> v;
  for (double zi : z) v.push_back(at(1.0) - at(1.0 / (1.0 + zi)));
  return v;
}

// The reference values below are quoted to 0.1 h^-1 Mpc (half a unit: 0.05); the table
// (midpoint rule on 999 intervals, linear interpolation) is within 0.01 of the integral
// for z <= 3, so each quoted value must hold to 0.06 (doubled for the luminosity distance).
constexpr double quoted = 0.06;

TEST(RedshiftToDistance, DefaultModelReferenceValuesAndFlatForms) {
  cosmology c;
  const std::vector<double> z = {0.0, 0.5, 1.0, 2.0, 3.0};
  Attribute input = make_attribute(z);
  fentra_test::stderr_capture messages;
  const std::vector<double> v = distances(c, input, 0, 1);
  ASSERT_EQ(v.size(), z.size());
  EXPECT_EQ(v[0], 0.0);
  EXPECT_NEAR(v[1], 1337.0, quoted);
  EXPECT_NEAR(v[2], 2357.0, quoted);
  EXPECT_NEAR(v[3], 3726.7, quoted);
  EXPECT_NEAR(v[4], 4591.1, quoted);

  const double s = 1.0 / c.h;
  for (int h_units : {0, 1}) {
    const std::vector<double> d0 = distances(c, input, 0, h_units);
    const std::vector<double> d1 = distances(c, input, 1, h_units);
    const std::vector<double> d2 = distances(c, input, 2, h_units);
    const std::vector<double> d3 = distances(c, input, 3, h_units);
    const double scale = h_units ? 1.0 : s;
    for (std::size_t i = 0; i < z.size(); ++i) {
      const double r = 1.0 + z[i];
      EXPECT_DOUBLE_EQ(d0[i], scale * v[i]) << "z " << z[i] << " h_units " << h_units;
      EXPECT_DOUBLE_EQ(d1[i], scale * v[i] / r) << "z " << z[i] << " h_units " << h_units;
      EXPECT_DOUBLE_EQ(d2[i], scale * v[i] / r) << "z " << z[i] << " h_units " << h_units;
      EXPECT_DOUBLE_EQ(d3[i], scale * v[i] * r) << "z " << z[i] << " h_units " << h_units;
    }
    if (h_units) {
      EXPECT_NEAR(d2[2], 1178.5, quoted);
      EXPECT_NEAR(d3[2], 4714.0, 2 * quoted);
    } else {
      EXPECT_NEAR(d0[2], 3319.7, quoted / c.h);
    }
  }
  // Ranks without elements (more ranks than elements) report nothing either.
  EXPECT_EQ(messages.text(), "");
}

TEST(RedshiftToDistance, CurvedModelsUseTheCurvatureLength) {
  struct curved {
    double omega_matter;
    double omega_lambda;
    int sign;
  };
  const std::vector<double> z = {0.0, 0.5, 1.0, 3.0, 6.0};
  Attribute input = make_attribute(z);
  for (const curved m : {curved{0.3, 0.8, +1}, curved{0.3, 0.6, -1}}) {
    cosmology c = cosmology_with(m.omega_matter, m.omega_lambda, m.sign);
    const double x = curvature_length(c);
    const std::vector<double> v = distances(c, input, 0, 1);
    for (int h_units : {0, 1}) {
      const double scale = h_units ? 1.0 : 1.0 / c.h;
      const std::vector<double> d1 = distances(c, input, 1, h_units);
      const std::vector<double> d2 = distances(c, input, 2, h_units);
      const std::vector<double> d3 = distances(c, input, 3, h_units);
      for (std::size_t i = 0; i < z.size(); ++i) {
        const double r = 1.0 + z[i];
        const double transverse = m.sign > 0 ? x * std::sin(v[i] / x) : x * std::sinh(v[i] / x);
        const double tol = 1e-12 * std::max(1.0, scale * transverse * r);
        EXPECT_NEAR(d1[i], scale * v[i] / r, tol) << "sign " << m.sign << " z " << z[i];
        EXPECT_NEAR(d2[i], scale * transverse / r, tol) << "sign " << m.sign << " z " << z[i];
        EXPECT_NEAR(d3[i], scale * transverse * r, tol) << "sign " << m.sign << " z " << z[i];
        if (z[i] == 0.0) {
          EXPECT_EQ(d1[i], 0.0);
          EXPECT_EQ(d2[i], 0.0);
          EXPECT_EQ(d3[i], 0.0);
        }
      }
    }
  }
}

TEST(RedshiftToDistance, CurvatureSignWithoutCurvatureGivesFlatDistances) {
  const std::vector<double> z = {0.0, 0.7, 2.5};
  Attribute input = make_attribute(z);
  cosmology flat;
  ASSERT_EQ((1.0 - flat.omega_matter) - flat.omega_lambda, 0.0);
  for (int sign : {+1, -1}) {
    cosmology c = cosmology_with(flat.omega_matter, flat.omega_lambda, sign);
    for (int type : {2, 3}) {
      for (int h_units : {0, 1}) {
        const std::vector<double> expected = distances(flat, input, type, h_units);
        const std::vector<double> got = distances(c, input, type, h_units);
        for (std::size_t i = 0; i < z.size(); ++i) {
          EXPECT_FALSE(std::isnan(got[i])) << "sign " << sign << " type " << type;
          EXPECT_EQ(got[i], expected[i]) << "sign " << sign << " type " << type << " z " << z[i];
        }
      }
    }
  }
}

// Unlisted types and signs keep the results of the table's last rows, with one line per
// call on every rank that says which distances they are.
TEST(RedshiftToDistance, UnlistedTypesAndSignsFollowTheTableWithOneLine) {
  namespace messages = fentra_test::messages;
  // In Mpc (h_units 0), so that the unscaled rows are told apart from the scaled ones.
  enum expectation { scaled_times_r, unscaled };
  struct row {
    int type;
    int sign;
    expectation expected;
    std::string message;
  };
  const int int_max = std::numeric_limits<int>::max();
  const int int_min = std::numeric_limits<int>::min();
  const std::vector<row> rows = {{4, 0, scaled_times_r, messages::unlisted_type_luminosity},
                                 {-1, 0, scaled_times_r, messages::unlisted_type_luminosity},
                                 {int_max, 0, scaled_times_r, messages::unlisted_type_luminosity},
                                 {2, 3, unscaled, messages::unlisted_sign_comoving},
                                 {2, -2, unscaled, messages::unlisted_sign_comoving},
                                 {3, -2, unscaled, messages::unlisted_sign_comoving},
                                 {3, int_min, unscaled, messages::unlisted_sign_comoving},
                                 {5, +1, unscaled, messages::unlisted_type_comoving},
                                 {-7, -1, unscaled, messages::unlisted_type_comoving},
                                 {int_min, 2, unscaled, messages::unlisted_type_comoving}};
  const std::vector<double> z = {0.0, 0.4, 1.5};
  Attribute input = make_attribute(z);
  for (const double omega_lambda : {0.73, 0.8}) {  // flat, closed
    for (const row& r : rows) {
      const std::string what = "type " + std::to_string(r.type) + " sign " +
                               std::to_string(r.sign) + " Omega_L " + std::to_string(omega_lambda);
      cosmology c = cosmology_with(0.27, omega_lambda, r.sign);
      fentra_test::stderr_capture comoving_messages;
      const std::vector<double> v = distances(c, input, 0, 1);
      // Types 0 and 1 do not read the sign: nothing to report.
      EXPECT_EQ(comoving_messages.text(), "") << what;
      fentra_test::stderr_capture messages;
      const std::vector<double> d = distances(c, input, r.type, 0);
      EXPECT_EQ(messages.lines(), std::vector<std::string>{r.message}) << what;
      for (std::size_t i = 0; i < z.size(); ++i) {
        const double expected = r.expected == unscaled ? v[i] : v[i] / c.h * (1.0 + z[i]);
        EXPECT_DOUBLE_EQ(d[i], expected) << what;
      }
    }
  }
}

TEST(RedshiftToDistance, GridCoversTodayForEveryLowestRedshift) {
  // a_max = 1.1 / (1 + z_min) when that exceeds 1, else 1.1; a_min = 0.5 / (1 + z_max).
  struct row {
    std::vector<double> z;
    double a_max;
  };
  const std::vector<row> rows = {{{0.05, 1.0, 2.0}, 1.1 / 1.05},
                                 {{0.1, 1.0}, 1.1},
                                 {{0.5, 1.0, 2.0, 3.0}, 1.1},
                                 {{3.0, 9.0}, 1.1}};
  cosmology c;
  for (const row& r : rows) {
    Attribute input = make_attribute(r.z);
    const double z_max = *std::max_element(r.z.begin(), r.z.end());
    const std::vector<double> expected = model_table_distances(c, r.z, 0.5 / (1 + z_max), r.a_max);
    const std::vector<double> got = distances(c, input, 0, 1);
    for (std::size_t i = 0; i < r.z.size(); ++i)
      EXPECT_NEAR(got[i], expected[i], 1e-10 * expected[i]) << "z_min " << r.z[0] << " z " << r.z[i];
  }
  // Away from the data's lowest redshift the values are the usual ones.
  Attribute high = make_attribute(std::vector<double>{0.5, 1.0, 2.0, 3.0});
  const std::vector<double> v = distances(c, high, 0, 1);
  EXPECT_NEAR(v[0], 1337.0, quoted);
  EXPECT_NEAR(v[1], 2357.0, quoted);
  EXPECT_NEAR(v[2], 3726.7, quoted);
  EXPECT_NEAR(v[3], 4591.1, quoted);
}

TEST(RedshiftToDistance, InvalidRedshiftsGiveNaNAndLeaveTheGridToTheValidOnes) {
  struct row {
    std::vector<double> z;      // with invalid elements
    std::vector<double> valid;  // the same valid elements alone
  };
  const std::vector<row> rows = {
      {{0.0, nan_value, 1.0, inf, -inf, -1.0, -3.0, 0.5, 2.0}, {0.0, 1.0, 0.5, 2.0}},
      {{nan_value, 0.5, 2.0, nan_value}, {0.5, 2.0}},  // host min and max skip NaN
      {{-1.0, 0.3, -0.5, 40.0, inf}, {0.3, -0.5, 40.0}},
      {{nan_value, -1.0, inf}, {}}};
  cosmology c = cosmology_with(0.3, 0.6, -1);
  for (const row& r : rows) {
    Attribute input = make_attribute(r.z);
    Attribute clean = make_attribute(r.valid);
    for (int type : {0, 3}) {
      const std::vector<double> got = distances(c, input, type, 1);
      const std::vector<double> expected = distances(c, clean, type, 1);
      ASSERT_EQ(got.size(), r.z.size());
      std::size_t k = 0;
      for (std::size_t i = 0; i < r.z.size(); ++i) {
        if (std::isfinite(r.z[i]) && r.z[i] > -1.0) {
          EXPECT_EQ(got[i], expected[k++]) << "element " << i << " type " << type;
        } else {
          EXPECT_TRUE(std::isnan(got[i])) << "z " << r.z[i] << " gave " << got[i];
        }
      }
    }
  }
}

TEST(RedshiftToDistance, EmptyAndNonFloatingInputs) {
  cosmology c;
  {
    Attribute empty = make_attribute(std::vector<double>{});
    fentra_test::stderr_capture messages;
    std::unique_ptr<Attribute> result(c.redshift_to_distance(empty, 0, 1));
    EXPECT_EQ(attribute_size(*result), 0);
    EXPECT_EQ(result->type, TYPE_DOUBLE);
    EXPECT_EQ(messages.text(), "");
  }
  {
    Attribute integers(5, 2);
    fentra_test::stderr_capture messages;
    const std::vector<double> d = distances(c, integers, 0, 1);
    EXPECT_EQ(messages.lines(),
              std::vector<std::string>{"ERROR in redshift_to_distance:input holds neither doubles "
                                       "nor floats; distances set to NaN"});
    ASSERT_EQ(d.size(), 5u);
    for (double v : d) EXPECT_TRUE(std::isnan(v)) << v;
  }
}

TEST(RedshiftToDistance, FloatInputEqualsTheWidenedDoubles) {
  const std::vector<float> narrow = {0.0f, 0.3f, 1.7f, 4.25f, 9.9f, 0.01f};
  const std::vector<double> wide(narrow.begin(), narrow.end());
  Attribute floats = make_attribute(narrow);
  Attribute doubles = make_attribute(wide);
  cosmology c = cosmology_with(0.3, 0.8, +1);
  for (int type : {0, 2, 3}) {
    for (int h_units : {0, 1}) {
      fentra_test::stderr_capture messages;
      EXPECT_EQ(distances(c, floats, type, h_units), distances(c, doubles, type, h_units))
          << "type " << type << " h_units " << h_units;
      EXPECT_EQ(messages.text(), "");
    }
  }
}

TEST(RedshiftToDistance, SingleElementOnManyRanks) {
  cosmology c;
  Attribute input = make_attribute(std::vector<double>{1.0});
  fentra_test::stderr_capture messages;
  const std::vector<double> d = distances(c, input, 3, 1);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_NEAR(d[0], 4714.0, 2 * quoted);
  EXPECT_EQ(messages.text(), "");
}

TEST(RedshiftToDistance, LeavesTheInputAndOnlyTheResultsArray) {
  const std::vector<double> z = {0.2, 0.0, 3.0, 1.0, 0.6, 2.0, 0.9};
  Attribute input = make_attribute(z, "redshift");
  const fentra_test::input_state kept(input);
  cosmology c = cosmology_with(0.3, 0.6, -1);
  const mpi_counter::snapshot before;
  Attribute* result = c.redshift_to_distance(input, 3, 0);
  EXPECT_EQ(before.windows_added(), 1) << "only the result's window may remain";
  EXPECT_EQ(before.datatypes_added(), 0);
  EXPECT_EQ(attribute_size(*result), static_cast<int>(z.size()));
  EXPECT_EQ(result->type, TYPE_DOUBLE);
  delete result;
  fentra_test::expect_nothing_left(before, "after the result is released");
  kept.expect_unchanged(input);
}

}  // namespace
