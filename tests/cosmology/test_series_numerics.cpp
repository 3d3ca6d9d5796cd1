// The two small numerical tools of the closed-form distance: the polynomial through a
// function's Chebyshev nodes in powers of the interval's own variable, evaluated by the
// even/odd Horner scheme; and the Taylor coefficients of a power of a polynomial.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cosmology/numerics/chebyshev_monomials.h"
#include "cosmology/numerics/power_series.h"

namespace {

struct interpolation_case {
  const char* name;
  std::function<double(double)> f;
  double lower, upper;
};

// Functions analytic well beyond their intervals: 20 terms reproduce them to rounding
// everywhere on the interval, not only at the nodes (a polynomial through too few nodes,
// or the nodes or the change of basis wrong, errs by far more).
const interpolation_case interpolation_cases[] = {
    {"exp on [0, 1]", [](double x) { return std::exp(x); }, 0.0, 1.0},
    {"1 / (5 + x) on [-1, 2]", [](double x) { return 1.0 / (5.0 + x); }, -1.0, 2.0},
    {"cos on [2, 5]", [](double x) { return std::cos(x); }, 2.0, 5.0},
};

TEST(ChebyshevMonomials, ReproduceTheFunctionBetweenTheNodes) {
  constexpr int terms = 20;
  for (const interpolation_case& c : interpolation_cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> coefficients = fentra::chebyshev_monomials(c.f, c.lower, c.upper, terms);
    ASSERT_EQ(coefficients.size(), static_cast<std::size_t>(terms));
    // Horner's rule rounds to a few units of the sum of the terms' magnitudes.
    double magnitudes = 0.0;
    for (double a : coefficients) magnitudes += std::fabs(a);
    for (int k = 0; k <= 1000; ++k) {
      const double x = c.lower + (c.upper - c.lower) * k / 1000.0;
      const double xi = 2.0 * (x - c.lower) / (c.upper - c.lower) - 1.0;
      const double value = fentra::monomial_value<terms>(coefficients.data(), xi);
      EXPECT_NEAR(value, c.f(x), 1e-15 * magnitudes) << "x = " << x;
    }
  }
  EXPECT_THROW(fentra::chebyshev_monomials(interpolation_cases[0].f, 0.0, 1.0, 0),
               std::invalid_argument);
}

// The even/odd scheme against the plain sum of powers, at odd and even term counts.
TEST(ChebyshevMonomials, EvenOddHornerIsThePolynomial) {
  const double c[7] = {0.5, -1.25, 2.0, 0.75, -0.5, 0.25, 0.125};
  for (double x : {-1.0, -0.3, 0.0, 0.7, 1.0}) {
    double odd_count = 0.0, even_count = 0.0, power = 1.0;
    for (int k = 0; k < 7; ++k, power *= x) {
      odd_count += c[k] * power;
      if (k < 6) even_count += c[k] * power;
    }
    EXPECT_NEAR(fentra::monomial_value<7>(c, x), odd_count, 1e-15) << "x = " << x;
    EXPECT_NEAR(fentra::monomial_value<6>(c, x), even_count, 1e-15) << "x = " << x;
    EXPECT_EQ(fentra::monomial_value<2>(c, x), c[0] + x * c[1]);
  }
}

struct power_case {
  const char* name;
  std::vector<double> p;
  double exponent;
  std::function<double(int)> coefficient;  // of t^n in p(t)^exponent
};

double binomial(double a, int n) {  // a (a - 1) ... (a - n + 1) / n!
  double b = 1.0;
  for (int k = 0; k < n; ++k) b *= (a - k) / (k + 1);
  return b;
}

const power_case power_cases[] = {
    {"(1 + t)^(-1/2)", {1.0, 1.0}, -0.5, [](int n) { return binomial(-0.5, n); }},
    {"(4 - 2t)^(1/2)", {4.0, -2.0}, 0.5,
     [](int n) { return 2.0 * binomial(0.5, n) * std::pow(-0.5, n); }},
    {"(1 + t^2)^(-1)", {1.0, 0.0, 1.0}, -1.0,
     [](int n) { return n % 2 == 1 ? 0.0 : (n / 2 % 2 == 0 ? 1.0 : -1.0); }},
    {"(1 - t)^6 to the first power", {1.0, -6.0, 15.0, -20.0, 15.0, -6.0, 1.0}, 1.0,
     [](int n) { return n > 6 ? 0.0 : binomial(6.0, n) * (n % 2 == 0 ? 1.0 : -1.0); }},
};

TEST(PowerSeries, CoefficientsOfKnownPowers) {
  constexpr int terms = 14;
  for (const power_case& c : power_cases) {
    SCOPED_TRACE(c.name);
    double q[terms];
    fentra::power_series(c.p.data(), static_cast<int>(c.p.size()), c.exponent, q, terms);
    for (int n = 0; n < terms; ++n)
      EXPECT_NEAR(q[n], c.coefficient(n), 1e-15 * std::max(1.0, std::fabs(c.coefficient(n))))
          << "n = " << n;
  }
}

}  // namespace
