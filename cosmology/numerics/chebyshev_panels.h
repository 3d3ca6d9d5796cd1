#ifndef FENTRA_COSMOLOGY_NUMERICS_CHEBYSHEV_PANELS_H
#define FENTRA_COSMOLOGY_NUMERICS_CHEBYSHEV_PANELS_H

#include <algorithm>
#include <array>
#include <vector>

#include "cosmology/numerics/quadrature.h"

// Running integrals of a smooth function over [lower, upper], from its Chebyshev series on
// each of a set of panels: the function is sampled once, at `points` Chebyshev nodes per
// panel, and the integral from a panel's start to any point inside it is the series'
// antiderivative there, a sum without further samples. The panels start as 16 equal ones;
// a panel whose series has not decayed to `tolerance` relative to its largest sample is
// halved, and its halves likewise, down to a width of (upper - lower) / max_panels; the
// largest decay left is kept as error(). Integrals from the lower end that end in the
// first panel are taken by Gauss-Legendre quadrature instead, which keeps their relative
// precision when the function vanishes at the lower end (the series' sum would cancel
// there). Integrals to the upper end take the series but within the last 32nd of the last
// panel, where the difference of the series' sums would lose more than 64 units of
// rounding; they need a function that does not vanish at the upper end. f is sampled one
// point at a time, or a panel's points in one call where it also has the form
// f(const double* x, double* values, int n).
class chebyshev_panels {
 public:
  static constexpr int points = 24;  // samples per panel
  static constexpr int first_panels = 16;
  static constexpr double near_upper_end = 1.0 / 32;  // of a panel
  static constexpr int gap_rule_points = 6;

  template <class F>
  chebyshev_panels(F f, double lower, double upper, double tolerance, int max_panels)
      : lower_(lower), upper_(upper) {
    int depth = 0;
    while ((first_panels << (depth + 1)) <= max_panels) ++depth;
    reserve(2 * first_panels);  // most functions need no more panels: no regrowth
    sums_.push_back(0.0);
    for (int j = 0; j < first_panels; ++j) add(f, 0, j, tolerance, depth);
    finest_ = first_panels << deepest_;
    lookup_.resize(static_cast<std::size_t>(finest_));
    for (int k = 0; k < panels(); ++k) {
      const int parts = 1 << (deepest_ - depth_[k]);
      std::fill_n(lookup_.begin() + index_[k] * parts, parts, k);
    }
  }

  int panels() const { return static_cast<int>(depth_.size()); }
  // The number of equal panels as fine as the finest one.
  int finest_panels() const { return finest_; }
  double error() const { return error_; }  // the largest relative tail of a panel's series
  double total() const { return sums_.back(); }

  // integral_lower^x, for lower <= x <= upper.
  template <class F>
  double up_to(F f, double x) const {
    const int k = panel_of(x);
    if (k == 0) return rule().integrate(f, lower_, x);
    return sums_[k] + partial(k, x);
  }
  // integral_x^upper, for lower <= x <= upper.
  template <class F>
  double from(F f, double x) const {
    const int k = panel_of(x);
    if (x > upper_ - near_upper_end * width_.back()) return rule().integrate(f, x, upper_);
    return (total() - sums_[k + 1]) + (totals_[k] - partial(k, x));
  }

  // The same at n points at once, the same bits: the series' sums of several points are
  // computed side by side.
  template <class F>
  void up_to_each(F f, const double* x, double* out, int n) const {
    each(x, out, n, [&](int k, int i, double series) {
      return k == 0 ? rule().integrate(f, lower_, x[i]) : sums_[k] + series;
    });
  }
  template <class F>
  void from_each(F f, const double* x, double* out, int n) const {
    each(x, out, n, [&](int k, int i, double series) {
      if (x[i] > upper_ - near_upper_end * width_.back()) return rule().integrate(f, x[i], upper_);
      return (total() - sums_[k + 1]) + (totals_[k] - series);
    });
  }
  // integral_(upper - gap)^upper at n gaps 0 <= gap <= upper - lower, the small ones to the
  // relative precision of the gap itself (the quadrature runs over the gap, not over x, by
  // a rule of gap_rule_points: on at most a 32nd of a panel, whose series the function
  // matches to rounding at 24 points, 6 are as exact).
  template <class F>
  void from_gap_each(F f, const double* gap, double* out, int n) const {
    constexpr int part = 64;
    double x[part];
    for (int first = 0; first < n; first += part) {
      const int count = std::min(part, n - first);
      for (int i = 0; i < count; ++i) x[i] = upper_ - gap[first + i];
      const double* g = gap + first;
      each(x, out + first, count, [&](int k, int i, double series) {
        if (g[i] == 0.0) return 0.0;  // as the quadrature gives it, without its samples
        if (g[i] < near_upper_end * width_.back())
          return gap_rule().integrate([&](double s) { return f(upper_ - s); }, 0.0, g[i]);
        return (total() - sums_[k + 1]) + (totals_[k] - series);
      });
    }
  }

  static constexpr int group = 32;  // points whose sums are computed side by side

 private:
  // out[i] = finish(k, i, partial(k, x[i])), k the panel of x[i].
  template <class Finish>
  void each(const double* x, double* out, int n, Finish finish) const {
    int k[group];
    double series[group];
    for (int first = 0; first < n; first += group) {
      const int count = std::min(group, n - first);
      for (int i = 0; i < count; ++i) k[i] = panel_of(x[first + i]);
      partials(k, x + first, series, count);
      for (int i = 0; i < count; ++i) out[first + i] = finish(k[i], first + i, series[i]);
    }
  }
  void partials(const int* k, const double* x, double* out, int count) const;

  // Panel j of the equal panels at this depth (first_panels << depth of them), sampled,
  // or halved while its series has not decayed and a finer depth is allowed; in order.
  template <class F>
  void add(F f, int depth, int j, double tolerance, int max_depth) {
    const double width = (upper_ - lower_) / (first_panels << depth);
    const double start = lower_ + j * width;
    const std::array<double, points>& t = nodes();
    std::array<double, points> x{}, values{};
    const double middle = start + 0.5 * width;
    for (int i = 0; i < points; ++i) x[i] = middle + 0.5 * width * t[i];
    sample(f, x.data(), values.data(), points, 0);
    std::array<double, points + 1> b{};
    const double tail = series_of_panel(values, b.data());
    if (!(tail <= tolerance) && depth < max_depth) {
      add(f, depth + 1, 2 * j, tolerance, max_depth);
      add(f, depth + 1, 2 * j + 1, tolerance, max_depth);
      return;
    }
    if (!(tail <= error_)) error_ = tail;  // NaN fails the check
    antiderivative_.insert(antiderivative_.end(), b.begin(), b.end());
    depth_.push_back(depth);
    index_.push_back(j);
    start_.push_back(start);
    width_.push_back(width);
    totals_.push_back(whole_panel(panels() - 1));
    sums_.push_back(sums_.back() + totals_.back());
    deepest_ = std::max(deepest_, depth);
  }

  // out[i] = f(x[i]) for i < n: in one call where f also takes many points at once
  // (f(x, out, n), the same bits as one point at a time), else point by point.
  template <class F>
  static auto sample(F& f, const double* x, double* out, int n, int)
      -> decltype(f(x, out, n), void()) {
    f(x, out, n);
  }
  template <class F>
  static void sample(F& f, const double* x, double* out, int n, long) {
    for (int i = 0; i < n; ++i) out[i] = f(x[i]);
  }

  int panel_of(double x) const {
    const int i = static_cast<int>((x - lower_) / (upper_ - lower_) * finest_);
    return lookup_[i < 0 ? 0 : (i >= finest_ ? finest_ - 1 : i)];
  }
  void reserve(int panels);
  double whole_panel(int k) const;        // the integral over panel k, from its series
  double partial(int k, double x) const;  // from the start of panel k to x

  // The antiderivative's Chebyshev coefficients (zero at the panel's start, in the panel's
  // variable t in [-1, 1]) from the samples at nodes(); returns the series' relative tail.
  static double series_of_panel(const std::array<double, points>& values, double* antiderivative);
  static const std::array<double, points>& nodes();
  static const gauss_legendre& rule();
  static const gauss_legendre& gap_rule();

  double lower_, upper_;
  int deepest_ = 0, finest_ = 0;
  double error_ = 0.0;
  std::vector<double> antiderivative_;  // points + 1 coefficients per panel
  std::vector<int> depth_, index_;      // a panel is panel index_ of the equal ones at depth_
  std::vector<double> start_, width_;
  std::vector<double> totals_;  // totals_[k]: integral over panel k
  std::vector<double> sums_;    // sums_[k]: integral_lower^(start of panel k); back(): total
  std::vector<int> lookup_;     // the panel of each of finest_ equal parts
};

#endif
