// Running integrals from per-panel Chebyshev series against closed forms: smooth functions
// to rounding at every point, integrals that start where the function vanishes to high
// order and integrals that end just short of the upper end to their own relative
// precision, panels doubled for a sharp peak, and an error that stays large where the
// series cannot converge.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cosmology/numerics/chebyshev_panels.h"

namespace {

using function = std::function<double(double)>;

struct integral_case {
  std::string name;
  function f;
  function antiderivative;
  double lower, upper;
  int most_panels;  // the series decay to the tolerance on panels at least this wide
};

constexpr double tolerance = 1e-14;
constexpr int max_panels = 4096;

double relative(double value, double expected) {
  return std::fabs(value - expected) / std::fabs(expected);
}

std::vector<integral_case> cases() {
  const double width = 0.01;  // of the Lorentzian peak at 0.3
  return {
      {"exponential", [](double x) { return std::exp(3.0 * x); },
       [](double x) { return std::exp(3.0 * x) / 3.0; }, 0.0, 1.0, 16},
      {"seventh power", [](double x) { return x * x * x * x * x * x * x; },
       [](double x) { return std::pow(x, 8) / 8.0; }, 0.0, 1.0, 16},
      {"Lorentzian peak",
       [width](double x) { return 1.0 / ((x - 0.3) * (x - 0.3) + width * width); },
       [width](double x) { return std::atan((x - 0.3) / width) / width; }, 0.0, 1.0, 256},
  };
}

TEST(ChebyshevPanels, RunningIntegralsAgreeWithClosedForms) {
  for (const integral_case& c : cases()) {
    SCOPED_TRACE(c.name);
    const chebyshev_panels integral(c.f, c.lower, c.upper, tolerance, max_panels);
    EXPECT_LE(integral.finest_panels(), c.most_panels);
    // A sharp peak needs finer panels than the first.
    if (c.most_panels > chebyshev_panels::first_panels) {
      EXPECT_GT(integral.panels(), chebyshev_panels::first_panels);
    }
    EXPECT_LE(integral.error(), tolerance);
    const double a = c.antiderivative(c.lower), b = c.antiderivative(c.upper);
    EXPECT_LE(relative(integral.total(), b - a), 1e-14);
    for (int i = 1; i < 1000; ++i) {
      const double x = c.lower + (c.upper - c.lower) * i / 1000.0 * (1.0 + 1e-7 * i);
      if (x >= c.upper) continue;
      const double up = c.antiderivative(x) - a, down = b - c.antiderivative(x);
      // Relative to the whole: the closed forms themselves cancel as x nears an end.
      EXPECT_LE(std::fabs(integral.up_to(c.f, x) - up), 1e-14 * (b - a)) << "x = " << x;
      EXPECT_LE(std::fabs(integral.from(c.f, x) - down), 1e-14 * (b - a)) << "x = " << x;
    }
  }
}

// Near the lower end x^7 integrates to x^8 / 8: a relative precision the difference of
// series sums would lose by a factor of about x^-8; near the upper end the integral to it
// shrinks as 1 - x.
TEST(ChebyshevPanels, IntegralsNearTheEndsKeepTheirRelativePrecision) {
  const function f = [](double x) { return x * x * x * x * x * x * x; };
  const chebyshev_panels integral(f, 0.0, 1.0, tolerance, max_panels);
  for (double x : {1e-6, 1e-3, 0.01, 0.05}) {
    SCOPED_TRACE("x = " + std::to_string(x));
    EXPECT_LE(relative(integral.up_to(f, x), std::pow(x, 8) / 8.0), 1e-14);
  }
  for (double gap : {1e-12, 1e-8, 1e-4, 5e-3, 0.02}) {
    SCOPED_TRACE("1 - x = " + std::to_string(gap));
    const double x = 1.0 - gap;
    const double exact = -std::expm1(8.0 * std::log1p(-(1.0 - x))) / 8.0;  // 1 - x exact
    EXPECT_LE(relative(integral.from(f, x), exact), 1e-14);
  }
}

// Many points at once give each point the bits of its own call, in groups and in the
// remainder, from both ends.
TEST(ChebyshevPanels, ManyPointsAtOnceGiveTheBitsOfOne) {
  for (const integral_case& c : cases()) {
    SCOPED_TRACE(c.name);
    const chebyshev_panels integral(c.f, c.lower, c.upper, tolerance, max_panels);
    std::vector<double> x;
    for (int i = 0; i < 203; ++i)  // not a multiple of any group
      x.push_back(c.lower + (c.upper - c.lower) * std::fmod(i * 0.6180339887498949, 1.0));
    x.push_back(c.upper);
    std::vector<double> up(x.size()), down(x.size());
    integral.up_to_each(c.f, x.data(), up.data(), static_cast<int>(x.size()));
    integral.from_each(c.f, x.data(), down.data(), static_cast<int>(x.size()));
    for (std::size_t i = 0; i < x.size(); ++i) {
      EXPECT_EQ(up[i], integral.up_to(c.f, x[i])) << "x = " << x[i];
      EXPECT_EQ(down[i], integral.from(c.f, x[i])) << "x = " << x[i];
    }
  }
}

// A function that also takes many points at once is sampled a panel at a time, and the
// series are those of sampling it point by point: the same panels, the same bits.
struct counted_samples {
  const function& f;
  int* one_point_calls;
  int* panel_calls;
  double operator()(double x) const {
    ++*one_point_calls;
    return f(x);
  }
  void operator()(const double* x, double* out, int n) const {
    ++*panel_calls;
    for (int i = 0; i < n; ++i) out[i] = f(x[i]);
  }
};

TEST(ChebyshevPanels, PanelsSampledAtOnceGiveTheBitsOfOnePointAtATime) {
  for (const integral_case& c : cases()) {
    SCOPED_TRACE(c.name);
    const chebyshev_panels one(c.f, c.lower, c.upper, tolerance, max_panels);
    int one_point_calls = 0, panel_calls = 0;
    const counted_samples samples{c.f, &one_point_calls, &panel_calls};
    const chebyshev_panels many(samples, c.lower, c.upper, tolerance, max_panels);
    EXPECT_EQ(one_point_calls, 0);
    EXPECT_GE(panel_calls, chebyshev_panels::first_panels);
    ASSERT_EQ(many.panels(), one.panels());
    EXPECT_EQ(many.total(), one.total());
    EXPECT_EQ(many.error(), one.error());
    for (int i = 0; i <= 100; ++i) {
      const double x = c.lower + (c.upper - c.lower) * i / 100.0;
      EXPECT_EQ(many.up_to(c.f, x), one.up_to(c.f, x)) << "x = " << x;
      EXPECT_EQ(many.from(c.f, x), one.from(c.f, x)) << "x = " << x;
    }
  }
}

// An integrable singularity at the lower end: no number of panels makes the first one's
// series converge, and the error says so.
TEST(ChebyshevPanels, ErrorStaysLargeWhereTheSeriesCannotConverge) {
  const function f = [](double x) { return 1.0 / std::sqrt(x); };
  const chebyshev_panels integral(f, 0.0, 1.0, tolerance, 256);
  EXPECT_EQ(integral.finest_panels(), 256);
  EXPECT_GT(integral.error(), 1e3 * tolerance);
}

}  // namespace
