// The chunk evaluation of a fitted polynomial against its one-point evaluation: bit for
// bit, on fits that take the register path (at most 16 cells, on AVX-512 machines) and on
// fits that do not, with chunk lengths that leave a remainder and points outside the range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "cosmology/precise_piecewise.h"
#include "tests/support/bits.h"

namespace {

struct fit_case {
  const char* name;
  int max_cells;  // the fit refines up to this many cells
  int expected_cells;
};

const fit_case fit_cases[] = {
    {"cells_in_registers", piecewise_polynomial::register_cells, 16},
    {"more_cells_than_registers", 64, 64},
};

// n >= 3 points that reach every cell, both ends, beyond both ends, and NaN.
std::vector<double> points(double lower, double upper, int n) {
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i)
    x[i] = lower - 0.1 + (upper - lower + 0.2) * std::fmod(i * 0.6180339887498949, 1.0);
  x[0] = lower;
  x[1] = upper;
  x[n - 1] = std::numeric_limits<double>::quiet_NaN();
  return x;
}

TEST(PiecewisePolynomial, ChunkEvaluationMatchesPointEvaluationBitForBit) {
  const double lower = 0.25, upper = 1.0;
  // A tolerance no fit meets, so the fit takes exactly max_cells cells.
  const auto f = [](double x) { return std::exp(-3.0 * x) / (0.1 + x * x); };
  for (const fit_case& c : fit_cases) {
    const piecewise_polynomial p = piecewise_polynomial::fit(f, lower, upper, 0.0, c.max_cells);
    ASSERT_EQ(p.cells(), c.expected_cells) << c.name;
    for (int n : {3, 7, 8, 29, 256}) {  // at least the three fixed points below
      const std::vector<double> x = points(lower, upper, n);
      std::vector<int> cell(n);
      std::vector<double> t(n), values(n);
      for (int i = 0; i < n; ++i) p.place(x[i], cell[i], t[i]);
      p.at_each(cell.data(), t.data(), values.data(), n);
      for (int i = 0; i < n; ++i)
        EXPECT_TRUE(fentra_test::identical_bits(values[i], p.at(cell[i], t[i])))
            << c.name << ", n = " << n << ", x = " << x[i] << ": " << values[i] << " against "
            << p.at(cell[i], t[i]);
    }
  }
}

}  // namespace
