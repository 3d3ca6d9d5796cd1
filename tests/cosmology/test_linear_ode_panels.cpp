// Second-order linear equations solved by collocation on panels against closed forms and
// GSL's Airy functions: w and w' at points spread over the whole range (inside panels,
// not only at their ends) to the tolerance, the error falling with the tolerance, and
// coefficients that stop being numbers ending the panels with NaN beyond instead of
// shrinking them forever.
#include <gsl/gsl_sf_airy.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cosmology/numerics/linear_ode_panels.h"

namespace {

using fentra::linear_ode_panels;
using function = std::function<double(double)>;

struct equation_case {
  std::string name;
  function p, q;           // w'' + p w' + q w = 0
  function w, v;           // the solution and its slope
  double lower, upper;
};

std::vector<equation_case> cases() {
  auto airy = [](double x) { return gsl_sf_airy_Ai(x, GSL_PREC_DOUBLE); };
  auto airy_slope = [](double x) { return gsl_sf_airy_Ai_deriv(x, GSL_PREC_DOUBLE); };
  return {
      {"oscillator", [](double) { return 0.0; }, [](double) { return 1.0; },
       [](double x) { return std::cos(x); }, [](double x) { return -std::sin(x); }, 0.0, 30.0},
      {"critically damped", [](double) { return 2.0; }, [](double) { return 1.0; },
       [](double x) { return (1.0 + x) * std::exp(-x); },
       [](double x) { return -x * std::exp(-x); }, 0.0, 20.0},
      // Euler's equation x^2 w'' - 15/4 w = 0: w = x^(5/2), singular at 0, near the start.
      {"power", [](double) { return 0.0; }, [](double x) { return -3.75 / (x * x); },
       [](double x) { return std::pow(x, 2.5); }, [](double x) { return 2.5 * std::pow(x, 1.5); },
       0.5, 40.0},
      {"Airy", [](double) { return 0.0; }, [](double x) { return -x; }, airy, airy_slope,
       -12.0, 1.0},
  };
}

linear_ode_panels solve(const equation_case& c, double tolerance) {
  auto pq = [&](const double* x, int n, double* p, double* q) {
    for (int i = 0; i < n; ++i) {
      p[i] = c.p(x[i]);
      q[i] = c.q(x[i]);
    }
  };
  return linear_ode_panels(pq, c.lower, c.upper, c.w(c.lower), c.v(c.lower), tolerance, 1.0,
                           4.0);
}

// The largest error of w and w' at 1000 points over the range, against max(1, |w|).
double worst_error(const equation_case& c, const linear_ode_panels& s) {
  double worst = 0.0;
  for (int k = 0; k <= 1000; ++k) {
    const double x = c.lower + (c.upper - c.lower) * k / 1000.0;
    double w = 0.0, v = 0.0;
    s.at(x, w, v);
    const double scale = std::max(1.0, std::fabs(c.w(x)));
    worst = std::max({worst, std::fabs(w - c.w(x)) / scale, std::fabs(v - c.v(x)) / scale});
  }
  return worst;
}

TEST(LinearOdePanels, SolutionsHoldEverywhereToTheTolerance) {
  for (const equation_case& c : cases()) {
    SCOPED_TRACE(c.name);
    const linear_ode_panels s = solve(c, 1e-12);
    // The error accumulates over panels, each held to the tolerance: a hundred of it.
    EXPECT_LE(worst_error(c, s), 100 * 1e-12);
    EXPECT_EQ(s.samples() % linear_ode_panels::points, 0);
    EXPECT_GE(s.samples(), s.panels() * linear_ode_panels::points);
  }
}

TEST(LinearOdePanels, ErrorFallsWithTheTolerance) {
  for (const equation_case& c : cases()) {
    SCOPED_TRACE(c.name);
    const linear_ode_panels loose = solve(c, 1e-6), tight = solve(c, 1e-12);
    EXPECT_LE(worst_error(c, loose), 100 * 1e-6);
    EXPECT_LT(worst_error(c, tight), worst_error(c, loose));
    EXPECT_LT(loose.panels(), tight.panels());
  }
}

TEST(LinearOdePanels, CoefficientsThatAreNotNumbersEndThePanels) {
  auto pq = [](const double* x, int n, double* p, double* q) {
    for (int i = 0; i < n; ++i) {
      p[i] = 0.0;
      q[i] = x[i] > 2.0 ? std::nan("") : 1.0;
    }
  };
  const linear_ode_panels s(pq, 0.0, 10.0, 1.0, 0.0, 1e-12, 1.0, 4.0);
  double w = 0.0, v = 0.0;
  s.at(1.0, w, v);
  EXPECT_NEAR(w, std::cos(1.0), 1e-10);
  s.at(9.0, w, v);
  EXPECT_TRUE(std::isnan(w));
}

}  // namespace
