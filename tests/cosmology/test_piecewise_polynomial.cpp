// The chunk evaluation of a fitted polynomial against its one-point evaluation: bit for
// bit, on every evaluation path the processor has, on fits that the register path takes
// (at most 16 cells) and on fits that it does not, with chunk lengths that leave a
// remainder and points outside the range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "cosmology/numerics/piecewise_polynomial.h"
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

using evaluation_path = piecewise_polynomial::evaluation_path;

const evaluation_path every_path[] = {evaluation_path::per_point, evaluation_path::avx2,
                                      evaluation_path::avx512};

TEST(PiecewisePolynomial, ChunkEvaluationMatchesPointEvaluationBitForBitOnEveryPath) {
  const double lower = 0.25, upper = 1.0;
  // A tolerance no fit meets, so the fit takes exactly max_cells cells.
  const auto f = [](double x) { return std::exp(-3.0 * x) / (0.1 + x * x); };
  for (evaluation_path path : every_path) {
    const char* path_name = piecewise_polynomial::name_of(path);
    if (!piecewise_polynomial::processor_has(path)) {
      std::printf("this processor has no %s path: not tested\n", path_name);
      continue;
    }
    for (const fit_case& c : fit_cases) {
      const piecewise_polynomial p =
          piecewise_polynomial::fit(f, lower, upper, 0.0, c.max_cells);
      ASSERT_EQ(p.cells(), c.expected_cells) << c.name;
      for (int n : {3, 5, 7, 8, 29, 256}) {  // at least the three fixed points below
        const std::vector<double> x = points(lower, upper, n);
        std::vector<int> cell(n);
        std::vector<double> t(n), values(n);
        for (int i = 0; i < n; ++i) p.place(x[i], cell[i], t[i]);
        p.at_each(cell.data(), t.data(), values.data(), n, path);
        for (int i = 0; i < n; ++i)
          EXPECT_TRUE(fentra_test::identical_bits(values[i], p.at(cell[i], t[i])))
              << path_name << ", " << c.name << ", n = " << n << ", x = " << x[i] << ": "
              << values[i] << " against " << p.at(cell[i], t[i]);
      }
    }
  }
}

// Every cell of a fit, in every lane of a register, on each path that evaluates several
// points together: a selection that confused two points' cells (or two cells'
// coefficients) shows here even where the polynomials of neighbouring cells agree to many
// digits.
TEST(PiecewisePolynomial, EveryPathTakesEachPointsOwnCell) {
  const auto f = [](double x) { return std::sin(40.0 * x); };  // cells far apart
  const piecewise_polynomial p =
      piecewise_polynomial::fit(f, 0.0, 1.0, 0.0, piecewise_polynomial::register_cells);
  ASSERT_EQ(p.cells(), piecewise_polynomial::register_cells);
  constexpr int widest_register = 8;  // points per register on any path
  const int n = widest_register * piecewise_polynomial::register_cells;
  std::vector<int> cell(n);
  std::vector<double> t(n, 0.375), values(n);
  // Each cell once in each of the eight lanes (so also in each lane of fewer).
  for (int i = 0; i < n; ++i)
    cell[i] = (i * 5 + i / widest_register) % piecewise_polynomial::register_cells;
  for (evaluation_path path : every_path) {
    const char* path_name = piecewise_polynomial::name_of(path);
    if (!piecewise_polynomial::processor_has(path)) {
      std::printf("this processor has no %s path: not tested\n", path_name);
      continue;
    }
    std::fill(values.begin(), values.end(), 0.0);
    p.at_each(cell.data(), t.data(), values.data(), n, path);
    for (int i = 0; i < n; ++i)
      EXPECT_TRUE(fentra_test::identical_bits(values[i], p.at(cell[i], t[i])))
          << path_name << ", lane " << i % widest_register << ", cell " << cell[i];
  }
}

// Run by CTest with FENTRA_EVALUATION_PATH unset, set to each path, and set to a name that
// is no path; the first call decides, so this is the only test that asks for the choice.
TEST(PiecewisePolynomial, ChosenPathFollowsTheEnvironment) {
  const char* asked = std::getenv("FENTRA_EVALUATION_PATH");
  const std::string name = asked != nullptr ? asked : "";
  evaluation_path fastest = evaluation_path::per_point;
  const evaluation_path* named = nullptr;
  for (const evaluation_path& path : every_path) {
    if (piecewise_polynomial::processor_has(path)) fastest = path;
    if (name == piecewise_polynomial::name_of(path)) named = &path;
  }
  const bool available = named != nullptr && piecewise_polynomial::processor_has(*named);
  std::ostringstream err;
  std::streambuf* previous = std::cerr.rdbuf(err.rdbuf());
  const evaluation_path chosen = piecewise_polynomial::chosen_path();
  std::cerr.rdbuf(previous);
  const evaluation_path expected = available ? *named : fastest;
  EXPECT_EQ(chosen, expected) << piecewise_polynomial::name_of(chosen);
  if (name.empty() || available) {
    EXPECT_EQ(err.str(), "");
  } else {
    EXPECT_EQ(err.str(), "WARNING in fentracosmology: FENTRA_EVALUATION_PATH=" + name +
                             " is not a path of this processor (per_point, avx2, avx512); " +
                             "using " + piecewise_polynomial::name_of(fastest) + "\n");
  }
}

}  // namespace
