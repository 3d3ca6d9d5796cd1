#include "mock_catalogue/light_cone.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double characteristic_redshift = 0.6;
constexpr int cdf_points = 1 << 14;
constexpr std::uint64_t invalid_one_in = 500000;

// SplitMix64: a fast, well-mixed hash of a 64-bit counter.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

double uniform_of(std::uint64_t bits) { return (bits >> 11) * 0x1.0p-53; }

double density(double z) {
  return z * z * std::exp(-std::pow(z / characteristic_redshift, 1.5));
}

}  // namespace

light_cone::light_cone(std::uint64_t seed) : seed_(mix(seed)) {
  // Cumulative n(z) by the trapezoid rule on a fine grid, then inverted at equally spaced
  // fractions.
  const int fine = 8 * cdf_points;
  std::vector<double> cumulative(fine + 1, 0.0);
  const double dz = highest_redshift / fine;
  for (int i = 1; i <= fine; ++i)
    cumulative[i] = cumulative[i - 1] + 0.5 * dz * (density((i - 1) * dz) + density(i * dz));
  inverse_cdf_.resize(cdf_points + 1);
  int i = 0;
  for (int k = 0; k <= cdf_points; ++k) {
    const double target = cumulative[fine] * k / cdf_points;
    while (i < fine && cumulative[i + 1] < target) ++i;
    const double step = cumulative[i + 1] - cumulative[i];
    const double f = step > 0.0 ? std::clamp((target - cumulative[i]) / step, 0.0, 1.0) : 0.0;
    inverse_cdf_[k] = (i + f) * dz;
  }
}

double light_cone::redshift_of(std::int64_t row) const {
  const std::uint64_t bits = mix(seed_ ^ mix(static_cast<std::uint64_t>(row)));
  if (mix(bits) % invalid_one_in == 0) {
    const double invalid[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), -1.0, -1.5};
    return invalid[(bits >> 7) % 5];
  }
  const double p = uniform_of(bits) * cdf_points;
  const int k = std::min(static_cast<int>(p), cdf_points - 1);
  const double f = p - k;
  return (1.0 - f) * inverse_cdf_[k] + f * inverse_cdf_[k + 1];
}
