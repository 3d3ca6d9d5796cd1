#ifndef FENTRA_COSMOLOGY_NUMERICS_VECTOR_ELEMENTARY_H
#define FENTRA_COSMOLOGY_NUMERICS_VECTOR_ELEMENTARY_H

#include <cmath>
#include <cstdint>
#include <cstring>

// ln and exp in plain arithmetic and bit operations, so that element loops calling them
// vectorise (the library's calls do not). Within a few units in the last place for normal
// positive arguments of log_normal and for |x| < 700 in exp_moderate; other arguments
// are the callers' to route to std::log and std::exp.
namespace fentra {
namespace vector_elementary {

constexpr double ln2_high = 6.93147180369123816490e-01;  // ln 2 to 32 bits
constexpr double ln2_low = 1.90821492927058770002e-10;   // the rest
constexpr double sqrt2 = 1.41421356237309504880;
constexpr std::uint64_t mantissa_bits = 0x000FFFFFFFFFFFFFULL;
constexpr std::uint64_t one_bits = 0x3FF0000000000000ULL;
constexpr std::uint64_t two_52_bits = 0x4330000000000000ULL;  // 2^52 as a double
constexpr double two_52 = 4503599627370496.0;
constexpr int exponent_bias = 1023;
constexpr int log_series_terms = 11;  // t^(2k+1) / (2k+1) below 1e-17 for |t| < 0.1716
constexpr double log_coefficients[log_series_terms + 1] = {
    1.0,        1.0 / 3,  1.0 / 5,  1.0 / 7,  1.0 / 9,  1.0 / 11,
    1.0 / 13,   1.0 / 15, 1.0 / 17, 1.0 / 19, 1.0 / 21, 1.0 / 23};

inline double from_bits(std::uint64_t bits) {
  double x = 0.0;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

inline std::uint64_t to_bits(double x) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

// ln x = e ln 2 + ln m, m in [sqrt(1/2), sqrt(2)), ln m = 2 atanh((m - 1) / (m + 1)).
__attribute__((always_inline)) inline double log_normal(double x) {
  const std::uint64_t bits = to_bits(x);
  double m = from_bits((bits & mantissa_bits) | one_bits);
  double e = from_bits((bits >> 52) | two_52_bits) - two_52 - exponent_bias;
  const bool high = m > sqrt2;
  m = high ? 0.5 * m : m;
  e = high ? e + 1.0 : e;
  const double t = (m - 1.0) / (m + 1.0);
  const double t2 = t * t;
  double series = log_coefficients[log_series_terms];
#pragma GCC unroll 16
  for (int k = log_series_terms - 1; k >= 0; --k) series = series * t2 + log_coefficients[k];
  return e * ln2_high + (e * ln2_low + 2.0 * t * series);
}

constexpr double inverse_ln2 = 1.44269504088896340736;
constexpr double round_magic = 6755399441055744.0;  // 1.5 * 2^52: adding it rounds to integer
constexpr int exp_series_terms = 14;                // r^14 / 14! below 1e-17 for |r| < 0.35
// 1 / n! for n = 0 .. exp_series_terms.
struct factorial_inverses {
  double c[exp_series_terms + 1];
  constexpr factorial_inverses() : c() {
    double f = 1.0;
    for (int n = 0; n <= exp_series_terms; ++n) {
      if (n > 0) f *= n;
      c[n] = 1.0 / f;
    }
  }
};
constexpr factorial_inverses exp_coefficients{};

// exp x = 2^k e^r, k = round(x / ln 2), r = x - k ln 2.
__attribute__((always_inline)) inline double exp_moderate(double x) {
  const double shifted = x * inverse_ln2 + round_magic;
  const double k = shifted - round_magic;
  const double r = (x - k * ln2_high) - k * ln2_low;
  double series = exp_coefficients.c[exp_series_terms];
#pragma GCC unroll 16
  for (int n = exp_series_terms - 1; n >= 0; --n) series = series * r + exp_coefficients.c[n];
  const std::uint64_t scale_bits =
      (to_bits(shifted) + static_cast<std::uint64_t>(exponent_bias)) << 52;
  return series * from_bits(scale_bits);
}

}  // namespace vector_elementary
}  // namespace fentra

#endif
