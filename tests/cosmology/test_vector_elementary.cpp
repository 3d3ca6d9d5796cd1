// The vectorising ln and exp of the chunk kernels against the library's, over the whole
// double range and at the arguments they hand back to it (0, subnormals, infinities, NaN,
// negatives, |x| >= 700).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "cosmology/quantities/chunk_kernels.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// NaN must be met by NaN, and infinities and zero by an equal value, where -0.0 equals 0.0.
// Otherwise the tolerance is absolute up to |expected| = 1 and relative above: 700 allows 2.8e-13.
bool close(double value, double expected) {
  if (std::isnan(expected)) return std::isnan(value);
  if (std::isinf(expected) || expected == 0.0) return value == expected;
  return std::fabs(value - expected) <= 4e-16 * std::max(1.0, std::fabs(expected));
}

TEST(VectorElementary, LogAndExpFollowTheLibrary) {
  std::mt19937_64 random(7);
  // Wide enough that exp overflows to infinity near the top and gives subnormals near the bottom,
  // so x meets both at random too.
  std::uniform_real_distribution<double> exponent(-740.0, 740.0);
  const double special[] = {0.0, -0.0, 1.0, 2.0, 0.5, std::sqrt(2.0), inf, -inf, nan_value, -1.0,
                            5e-324, 2.2250738585072014e-308, 1e308, 700.0, -700.0, 709.0};
  for (int round = 0; round < 200; ++round) {
    double x[precise_chunk], y[precise_chunk];
    for (int i = 0; i < precise_chunk; ++i) {
      x[i] = round == 0 && i < 16 ? special[i] : std::exp(exponent(random));
      y[i] = round == 0 && i < 16 ? special[i] : exponent(random);
    }
    // The kernels overwrite their argument, so they get copies and x and y stay available for the
    // library's values.
    std::vector<double> logs(x, x + precise_chunk), exps(y, y + precise_chunk);
    fentra::chunk::natural_log(logs.data());
    fentra::chunk::natural_exp(exps.data());
    for (int i = 0; i < precise_chunk; ++i) {
      EXPECT_TRUE(close(logs[i], std::log(x[i]))) << x[i] << ": " << logs[i];
      // For an infinite or NaN result the ratio is NaN and fails, so the direct comparison
      // decides; the floor 1e-300 avoids dividing by zero.
      EXPECT_TRUE(close(exps[i] / std::max(std::exp(y[i]), 1e-300), 1.0) ||
                  close(exps[i], std::exp(y[i])))
          << y[i] << ": " << exps[i];
    }
  }
}

}  // namespace
