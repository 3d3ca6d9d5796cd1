// The typed model's attribute forms against its plain-memory forms: the same bits at every
// rank count, for every quantity in both units, for float input, for the inverses, for the
// angular diameter distance between two redshifts on either input path; and the refusal
// of an input that holds neither doubles nor floats.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "cosmology/model/model.h"
#include "cosmology/quantities/attribute_forms.h"
#include "cosmology/quantities/kernels.h"
#include "tests/support/attribute_io.h"
#include "tests/support/bits.h"
#include "tests/support/input_layouts.h"
#include "tests/support/test_support.h"

namespace {

using fentra::quantity;
using fentra::units;

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// Midpoints of n equal steps from 0 to 12, with six special values written over every seventh
// element from index 2: 0 at 2, NaN at 9, -1 at 16, -0.4 at 23, infinity at 30 and -3 at 37. Below
// n = 38 these indices wrap round, and a later value can land on an earlier one.
std::vector<double> redshifts(int n) {
  std::vector<double> z(n);
  for (int i = 0; i < n; ++i) z[i] = 12.0 * (i + 0.5) / n;
  const double special[] = {0.0, nan_value, -1.0, -0.4, std::numeric_limits<double>::infinity(), -3.0};
  for (int k = 0; k < 6; ++k) z[(k * 7 + 2) % n] = special[k];
  return z;
}

// Compares bits rather than values, so a NaN can match a NaN, which == would refuse. Vectors of
// unequal length give the sum of both lengths, which cannot be 0, so a result cut short fails even
// when the elements it has agree.
std::size_t differing(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return a.size() + b.size();
  std::size_t count = 0;
  for (std::size_t i = 0; i < a.size(); ++i) count += !fentra_test::same_bits(a[i], b[i]);
  return count;
}

// The tests below also pick these by index. The second is curved (0.3 + 0.6 falls short of 1) and
// carries three massive neutrinos, so it takes the model away from the flat forms.
fentra::model models[] = {
    fentra::model::planck18(),
    [] {
      fentra::model_parameters p;
      p.omega_m = 0.3;
      p.omega_de = 0.6;
      p.w0 = -0.75;
      p.wa = -0.8;
      p.t_cmb = 2.7255;
      p.m_nu = {{0.05, 0.07, 0.1}};
      return fentra::model(p);
    }(),
};

// Walks quantity_table() instead of a list of its own, so a quantity added to the table is covered
// without a change here.
TEST(ModelAttributes, EveryQuantityGivesThePlainMemoryBits) {
  const int n = 700;  // several chunks, uneven over the ranks
  const std::vector<double> z = redshifts(n);
  Attribute input = fentra_test::make_attribute(z);
  for (const fentra::model& m : models) {
    for (std::size_t q = 0; q < fentra::quantity_count(); ++q) {
      for (units u : {units::mpc, units::mpc_over_h}) {
        const quantity which = fentra::quantity_table()[q].which;
        std::vector<double> expected(n);
        fentra::evaluate(m, which, z.data(), expected.data(), n, u);
        Attribute result = fentra::evaluate(m, which, input, u);
        EXPECT_EQ(differing(fentra_test::read_all<double>(result), expected), 0u)
            << fentra::quantity_table()[q].name;
      }
    }
  }
}

TEST(ModelAttributes, FloatInputIsWidened) {
  const int n = 300;
  std::vector<float> narrow(n);
  std::vector<double> wide(n);
  // wide takes the value after it was rounded to float. Filled from 3.0 * i / n directly, it would
  // hold 0.01 at i = 1 while the attribute holds the float nearest to it, and the bits would
  // differ.
  for (int i = 0; i < n; ++i) wide[i] = narrow[i] = static_cast<float>(3.0 * i / n);
  Attribute input = fentra_test::make_attribute(narrow);
  std::vector<double> expected(n);
  fentra::evaluate(models[0], quantity::luminosity, wide.data(), expected.data(), n);
  Attribute result = fentra::evaluate(models[0], quantity::luminosity, input);
  EXPECT_EQ(differing(fentra_test::read_all<double>(result), expected), 0u);
}

// Both inverses start from the same values, and the expected result is the plain-memory inverse,
// not z: an inverse is accurate only to a tolerance, so z itself could not be asked for bit by
// bit.
TEST(ModelAttributes, InversesGiveThePlainMemoryBits) {
  const int n = 500;
  std::vector<double> z(n);
  for (int i = 0; i < n; ++i) z[i] = 5.0 * (i + 0.5) / n;
  for (quantity which : {quantity::comoving, quantity::luminosity, quantity::distance_modulus,
                         quantity::lookback_time, quantity::comoving_volume}) {
    std::vector<double> values(n), expected(n);
    fentra::evaluate(models[1], which, z.data(), values.data(), n);
    fentra::redshift_at(models[1], which, values.data(), expected.data(), n);
    Attribute input = fentra_test::make_attribute(values);
    Attribute result = fentra::redshift_at(models[1], which, input);
    EXPECT_EQ(differing(fentra_test::read_all<double>(result), expected), 0u)
        << fentra::describe(which).name;
  }
  Attribute input = fentra_test::make_attribute(z);
  // A quantity outside the list above has to be refused by the attribute form as well.
  EXPECT_THROW(fentra::redshift_at(models[1], quantity::hubble, input), std::invalid_argument);
}

// Pairs z1 <= z2, z1 > z2 (NaN), and the special redshifts on either side; z2 split like
// the result and with extra slabs (read by transfers), in double and float.
TEST(ModelAttributes, AngularDiameterBetweenGivesThePlainMemoryBits) {
  const int n = 700;
  const std::vector<double> z2 = redshifts(n);
  std::vector<double> z1(n);
  for (int i = 0; i < n; ++i)  // every fifth beyond z2 (NaN), the others below it
    z1[i] = i % 5 == 0 ? 13.0 - 0.01 * i : 12.0 * i / n * std::fabs(std::sin(0.1 * i));
  // These sit against chosen elements of z2: NaN faces an ordinary redshift, -0.4 faces the -0.4
  // that redshifts() puts at 23, and infinity faces its -3 at 37.
  z1[11] = nan_value;
  z1[23] = -0.4;
  z1[37] = std::numeric_limits<double>::infinity();
  struct layout {
    const char* name;
    bool narrow;  // float input
    int extra;    // extra slabs on the last rank
  };
  const layout layouts[] = {{"double, split like the result", false, 0},
                            {"float, split like the result", true, 0},
                            {"double, extra slabs", false, 2},
                            {"float, extra slabs", true, 3}};
  for (const fentra::model& m : models) {
    for (units u : {units::mpc, units::mpc_over_h}) {
      for (const layout& l : layouts) {
        std::vector<double> first = z1, second = z2;
        // The plain form takes doubles, so its inputs are rounded to float first; otherwise it
        // would be given other redshifts than the float attributes hold.
        if (l.narrow)
          for (int i = 0; i < n; ++i) {
            first[i] = static_cast<float>(first[i]);
            second[i] = static_cast<float>(second[i]);
          }
        std::vector<double> expected(n);
        fentra::angular_diameter_between(m, first.data(), second.data(), expected.data(), n, u);
        // The first input has no extra slabs in any layout; only the second one's split varies.
        Attribute near = l.narrow ? fentra_test::laid_out<float>(first, {n}, MPI_COMM_WORLD, 0)
                                  : fentra_test::laid_out<double>(first, {n}, MPI_COMM_WORLD, 0);
        const int extra = l.extra;
        Attribute far = l.narrow ? fentra_test::laid_out<float>(second, {n}, MPI_COMM_WORLD, extra)
                                 : fentra_test::laid_out<double>(second, {n}, MPI_COMM_WORLD, extra);
        Attribute result = fentra::angular_diameter_between(m, near, far, u);
        const std::vector<double> got = fentra_test::read_all<double>(result);
        EXPECT_EQ(differing(got, expected), 0u) << l.name;
        // Two results that are NaN throughout could still agree bit for bit. Four pairs in five
        // have z1 below z2, about 550 of the 700 once the special values are taken out, so asking
        // for more than 350 positive distances leaves room and still catches that.
        std::size_t finite = 0;
        for (double d : got) finite += std::isfinite(d) && d > 0.0;
        EXPECT_GT(finite, static_cast<std::size_t>(n / 2)) << l.name;
      }
    }
  }
}

// Each pair that does exist is in order (0.5 before 1.0), so the sizes, 10 against 11, are the one
// thing to refuse.
TEST(ModelAttributes, AngularDiameterBetweenRefusesInputsOfDifferentSizes) {
  Attribute near = fentra_test::make_attribute(std::vector<double>(10, 0.5));
  Attribute far = fentra_test::make_attribute(std::vector<double>(11, 1.0));
  EXPECT_THROW(fentra::angular_diameter_between(models[0], near, far), std::invalid_argument);
}

}  // namespace
