#include "cosmology/numerics/chebyshev_panels.h"

#include <immintrin.h>

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int n = chebyshev_panels::points;
// Per-point Gauss-Legendre rule of the end panels, as the background's integrals had.
constexpr int end_rule_points = 20;

// cos(pi k (j + 1/2) / n) at [j][k]: the discrete cosine transform from the samples to the
// series.
const std::array<std::array<double, n>, n>& cosines() {
  static const std::array<std::array<double, n>, n> table = [] {
    std::array<std::array<double, n>, n> c{};
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j) c[j][k] = std::cos(pi * k * (j + 0.5) / n);
    return c;
  }();
  return table;
}

// sums[k] = sum_j values[j] cos(pi k (j + 1/2) / n), each in the order of j, all k at once
// (in vector registers as wide as the processor has: multiplications and additions
// apart, the same bits on each).
__attribute__((target_clones("avx512f", "avx2", "default")))
void cosine_sums(const double* values, double* sums) {
  const auto& c = cosines();
  constexpr int block = 8;  // sums held in registers while j runs
  static_assert(n % block == 0, "whole blocks of coefficients");
  for (int k0 = 0; k0 < n; k0 += block) {
    double held[block] = {};
    for (int j = 0; j < n; ++j) {
      const double v = values[j];
      for (int k = 0; k < block; ++k) held[k] += v * c[j][k0 + k];
    }
    for (int k = 0; k < block; ++k) sums[k0 + k] = held[k];
  }
}

// The antiderivative's coefficients from the samples, and the series' relative tail (see
// series_of_panel), in vector registers as wide as the processor has (the same bits on
// each).
__attribute__((target_clones("avx512f", "avx2", "default")))
double antiderivative_of(const double* values, double* antiderivative) {
  // f = sum_k a_k T_k; integral_-1^t f = sum_k b_k T_k with b_k = (a_(k-1) - a_(k+1)) / 2k
  // (b_1 = a_0 - a_2 / 2) and b_0 such that the sum is 0 at t = -1.
  double a[n + 2] = {};
  double largest = 0.0;
  for (int j = 0; j < n; ++j) largest = std::max(largest, std::fabs(values[j]));
  double sums[n];
  cosine_sums(values, sums);
  for (int k = 0; k < n; ++k) a[k] = (k == 0 ? 1.0 : 2.0) * sums[k] / n;
  double* b = antiderivative;
  b[1] = a[0] - 0.5 * a[2];
  for (int k = 2; k <= n; ++k) b[k] = (a[k - 1] - a[k + 1]) / (2.0 * k);
  double at_start = 0.0;
  for (int k = n; k >= 1; --k) at_start += (k % 2 == 0 ? b[k] : -b[k]);
  b[0] = -at_start;
  const double tail = std::fabs(a[n - 1]) + std::fabs(a[n - 2]);
  return largest > 0.0 ? tail / largest : tail;
}

}  // namespace

const std::array<double, chebyshev_panels::points>& chebyshev_panels::nodes() {
  static const std::array<double, n> t = [] {
    std::array<double, n> x{};
    for (int j = 0; j < n; ++j) x[j] = cosines()[j][1];
    return x;
  }();
  return t;
}

const gauss_legendre& chebyshev_panels::gap_rule() {
  static const gauss_legendre r(gap_rule_points);
  return r;
}

const gauss_legendre& chebyshev_panels::rule() {
  static const gauss_legendre r(end_rule_points);
  return r;
}

double chebyshev_panels::series_of_panel(const std::array<double, points>& values,
                                         double* antiderivative) {
  return antiderivative_of(values.data(), antiderivative);
}

void chebyshev_panels::reserve(int panels) {
  const std::size_t count = static_cast<std::size_t>(panels);
  antiderivative_.reserve(count * (points + 1));
  depth_.reserve(count);
  index_.reserve(count);
  start_.reserve(count);
  width_.reserve(count);
  totals_.reserve(count);
  sums_.reserve(count + 1);
}

double chebyshev_panels::whole_panel(int k) const {
  // The antiderivative at t = 1 (every T_k(1) = 1), times dx/dt.
  const double* b = &antiderivative_[static_cast<std::size_t>(k) * (points + 1)];
  double sum = 0.0;
  for (int i = points; i >= 0; --i) sum += b[i];
  return 0.5 * width_[k] * sum;
}

namespace {

constexpr int lanes = 4;                                  // points per AVX2 register
constexpr int chains = chebyshev_panels::group / lanes;  // registers side by side

// Clenshaw's recurrence for a group of points at once, in chains of four whose latencies
// overlap; each point's operations are those of the one-point form (multiplications and
// additions apart, in the same order): the same bits. A chain whose four points lie in one
// panel (most do) broadcasts that panel's coefficients.
__attribute__((target("avx2")))
void clenshaw_group(const double* const* b, const double* t, double* next_out,
                    double* after_out) {
  const __m256d two = _mm256_set1_pd(2.0);
  __m256d twice[chains], next[chains], after[chains];
  bool one_panel[chains];
  for (int c = 0; c < chains; ++c) {
    twice[c] = _mm256_mul_pd(two, _mm256_loadu_pd(t + lanes * c));
    next[c] = _mm256_setzero_pd();
    after[c] = _mm256_setzero_pd();
    const double* const* p = b + lanes * c;
    one_panel[c] = p[1] == p[0] && p[2] == p[0] && p[3] == p[0];
  }
  for (int i = chebyshev_panels::points; i >= 1; --i) {
#pragma GCC unroll 8
    for (int c = 0; c < chains; ++c) {
      const double* const* p = b + lanes * c;
      const __m256d coefficient = one_panel[c] ? _mm256_set1_pd(p[0][i])
                                               : _mm256_set_pd(p[3][i], p[2][i], p[1][i], p[0][i]);
      const __m256d current = _mm256_add_pd(
          _mm256_sub_pd(_mm256_mul_pd(twice[c], next[c]), after[c]), coefficient);
      after[c] = next[c];
      next[c] = current;
    }
  }
  for (int c = 0; c < chains; ++c) {
    _mm256_storeu_pd(next_out + lanes * c, next[c]);
    _mm256_storeu_pd(after_out + lanes * c, after[c]);
  }
}

bool has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

}  // namespace

void chebyshev_panels::partials(const int* k, const double* x, double* out, int count) const {
  if (!has_avx2()) {
    for (int i = 0; i < count; ++i) out[i] = partial(k[i], x[i]);
    return;
  }
  // A short group is filled up with its last point, whose copies are dropped.
  const double* b[group];
  double t[group], next[group], after[group];
  for (int j = 0; j < group; ++j) {
    const int from = std::min(j, count - 1);
    b[j] = &antiderivative_[static_cast<std::size_t>(k[from]) * (points + 1)];
    t[j] = 2.0 * (x[from] - start_[k[from]]) / width_[k[from]] - 1.0;
  }
  clenshaw_group(b, t, next, after);
  for (int j = 0; j < count; ++j)
    out[j] = 0.5 * width_[k[j]] * (t[j] * next[j] - after[j] + b[j][0]);
}

double chebyshev_panels::partial(int k, double x) const {
  const double* b = &antiderivative_[static_cast<std::size_t>(k) * (points + 1)];
  const double t = 2.0 * (x - start_[k]) / width_[k] - 1.0;
  // Clenshaw's recurrence for sum_i b_i T_i(t).
  double next = 0.0, after = 0.0;
  for (int i = points; i >= 1; --i) {
    const double current = 2.0 * t * next - after + b[i];
    after = next;
    next = current;
  }
  return 0.5 * width_[k] * (t * next - after + b[0]);
}
