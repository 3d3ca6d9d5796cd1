#include "cosmology/numerics/linear_ode_panels.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace fentra {
namespace {

constexpr int n = linear_ode_panels::points;
constexpr int last = n - 1;
// w'' has n terms, w' one more and w two more.
constexpr int series_terms = n + 2;
constexpr long double pi_long = 3.141592653589793238462643383279502884L;
// A panel's width moves by its decay to the power -1/width_order, by no more than these
// (the decay of a series goes as a power of the width near the number of points; the
// margins keep panels tried twice rare: about one in twenty for the growth).
constexpr double width_order = 12.0;
constexpr double safety = 0.6;
constexpr double largest_growth = 1.5, smallest_shrink = 0.25;
// A panel this much narrower than the whole range is kept whatever its decay (and one
// whose decay is not a number: the coefficients were not), so that the panels end.
constexpr double narrowest_panel = 1e-9;

using matrix = std::array<std::array<double, n>, n>;

// The nodes on [-1, 1] (ascending), the map from nodal values to Chebyshev coefficients,
// and the integration matrices: (S g)_j = integral_-1^t_j of g's interpolant, and S S.
struct collocation {
  std::array<double, n> node;
  matrix to_series, once, twice;

  collocation() {
    std::array<std::array<long double, n>, n> t{};  // t[j][k] = T_k(node_j)
    for (int j = 0; j < n; ++j) {
      const long double x = -std::cos(pi_long * j / last);
      node[j] = static_cast<double>(x);
      for (int k = 0; k < n; ++k) t[j][k] = std::cos(k * (pi_long - pi_long * j / last));
    }
    std::array<std::array<long double, n>, n> c{};  // c[k][j]: coefficient k of value j
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j) {
        long double w = 2.0L / last * t[j][k];
        if (j == 0 || j == last) w *= 0.5L;
        if (k == 0 || k == last) w *= 0.5L;
        c[k][j] = w;
      }
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < n; ++j) to_series[k][j] = static_cast<double>(c[k][j]);
    // The antiderivative of each Lagrange basis function (column j of c), zero at -1.
    std::array<std::array<long double, n>, n> s{};
    for (int j = 0; j < n; ++j) {
      std::array<long double, n + 2> a{}, b{};
      for (int k = 0; k < n; ++k) a[k] = c[k][j];
      b[1] = a[0] - 0.5L * a[2];
      for (int k = 2; k <= n; ++k) b[k] = (a[k - 1] - a[k + 1]) / (2.0L * k);
      auto value = [&](long double x) {  // sum of b_k T_k(x), k >= 1
        long double before = 1.0L, now = x, sum = b[1] * x;
        for (int k = 2; k <= n; ++k) {
          const long double next = 2.0L * x * now - before;
          before = now;
          now = next;
          sum += b[k] * now;
        }
        return sum;
      };
      const long double start = value(-1.0L);
      for (int i = 0; i < n; ++i) s[i][j] = value(-std::cos(pi_long * i / last)) - start;
    }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        long double ss = 0.0L;
        for (int k = 0; k < n; ++k) ss += s[i][k] * s[k][j];
        once[i][j] = static_cast<double>(s[i][j]);
        twice[i][j] = static_cast<double>(ss);
      }
  }
};

const collocation& rule() {
  static const collocation c;
  return c;
}

// Solves a x = b in place (Gaussian elimination with partial pivoting). Rows are updated
// whole (the entries left of the pivot's column are never read again), from a copy of the
// pivot's row: loops of a fixed length over memory nothing else writes vectorise.
void solve_in_place(matrix& a, double* b) {
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int r = col + 1; r < n; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    if (pivot != col) {
      std::swap(a[pivot], a[col]);
      std::swap(b[pivot], b[col]);
    }
    const std::array<double, n> row = a[col];  // a copy: no row it updates aliases it
    const double inverse = 1.0 / row[col];
    for (int r = col + 1; r < n; ++r) {
      const double factor = a[r][col] * inverse;
      for (int k = 0; k < n; ++k) a[r][k] -= factor * row[k];
      b[r] -= factor * b[col];
    }
  }
  for (int r = last; r >= 0; --r) {
    double sum = b[r];
    for (int k = r + 1; k < n; ++k) sum -= a[r][k] * b[k];
    b[r] = sum / a[r][r];
  }
}

void series_of(const double* values, double* series) {
  const matrix& c = rule().to_series;
  for (int k = 0; k < n; ++k) {
    double sum = 0.0;
    for (int j = 0; j < n; ++j) sum += c[k][j] * values[j];
    series[k] = sum;
  }
}

// The series of start + h integral_-1^t of the series g (g's terms from `terms` on are 0):
// terms + 1 terms, by T_k = (T_(k+1) / (k + 1) - T_(k-1) / (k - 1)) / 2.
void integral_of(const double* g, int terms, double h, double start, double* out) {
  auto term = [&](int k) { return k < terms ? g[k] : 0.0; };
  double at_lower = 0.0;  // the antiderivative at t = -1, less its constant
  for (int k = 1; k <= terms; ++k) {
    const double b = k == 1 ? term(0) - 0.5 * term(2) : (term(k - 1) - term(k + 1)) / (2.0 * k);
    out[k] = h * b;
    at_lower += (k % 2 ? -out[k] : out[k]);
  }
  out[0] = start - at_lower;
}

double tail(const double* series, int terms) {
  return std::max(std::fabs(series[terms - 2]), std::fabs(series[terms - 1]));
}

double end_value(const double* series, int terms) {
  double sum = 0.0;
  for (int k = terms - 1; k >= 0; --k) sum += series[k];
  return sum;
}

// sum of series_k T_k(t) by Clenshaw's recurrence.
double sum_series(const double* series, int terms, double t) {
  double b1 = 0.0, b2 = 0.0;
  for (int k = terms - 1; k >= 1; --k) {
    const double b = 2.0 * t * b1 - b2 + series[k];
    b2 = b1;
    b1 = b;
  }
  return t * b1 - b2 + series[0];
}

// The next panel's width over this one's, from this one's decay (none taken from a decay
// that is not a number: the width stays).
double width_factor(double decay) {
  if (std::isnan(decay)) return 1.0;
  if (decay == 0.0) return largest_growth;
  return std::min(largest_growth,
                  std::max(smallest_shrink, safety * std::pow(decay, -1.0 / width_order)));
}

}  // namespace

double linear_ode_panels::solve_panel(const coefficients& pq, double x0, double h, double w0,
                                      double v0, double tolerance, double slope_scale,
                                      double* w_series,
                                      double* v_series, double& w_end, double& v_end) {
  const collocation& c = rule();
  double x[n], p[n], q[n];
  for (int j = 0; j < n; ++j) x[j] = x0 + h * (1.0 + c.node[j]);
  pq(x, n, p, q);
  samples_ += n;
  // w'' = phi at the nodes: phi + p (v0 + h S phi) + q (w0 + v0 (x - x0) + h^2 S S phi) = 0.
  matrix a;
  double phi[n];
  for (int j = 0; j < n; ++j) {
    const double hp = h * p[j], hhq = h * h * q[j];
    for (int k = 0; k < n; ++k) a[j][k] = hp * c.once[j][k] + hhq * c.twice[j][k];
    a[j][j] += 1.0;
    phi[j] = -p[j] * v0 - q[j] * (w0 + v0 * h * (1.0 + c.node[j]));
  }
  solve_in_place(a, phi);
  double phi_series[n];
  series_of(phi, phi_series);
  integral_of(phi_series, n, h, v0, v_series);
  integral_of(v_series, n + 1, h, w0, w_series);
  w_end = end_value(w_series, series_terms);
  v_end = end_value(v_series, series_terms - 1);
  const double scale = tolerance * std::max(1.0, std::fabs(w_end));
  return std::max(tail(w_series, series_terms),
                  tail(v_series, series_terms - 1) / slope_scale) / scale;
}

linear_ode_panels::linear_ode_panels(const coefficients& pq, double lower, double upper,
                                     double w0, double v0, double tolerance, double first_width,
                                     double widest,
                                     const std::function<double(double)>& slope_scale)
    : upper_(upper) {
  double x = lower, width = std::min(first_width, widest);
  const double narrowest = narrowest_panel * (upper - lower);
  double w_series[series_terms], v_series[series_terms] = {};
  while (x < upper) {
    const double end = upper - x <= width ? upper : x + width;
    const double h = 0.5 * (end - x);
    double w_end = 0.0, v_end = 0.0;
    const double decay = solve_panel(pq, x, h, w0, v0, tolerance,
                                     slope_scale ? slope_scale(end) : 1.0, w_series, v_series,
                                     w_end, v_end);
    if (decay <= 1.0 || std::isnan(decay) || 2.0 * h <= narrowest) {
      starts_.push_back(x);
      half_widths_.push_back(h);
      series_.insert(series_.end(), w_series, w_series + series_terms);
      series_.insert(series_.end(), v_series, v_series + series_terms);
      x = end;
      w0 = w_end;
      v0 = v_end;
    }
    width = std::max(narrowest, std::min(widest, 2.0 * h * width_factor(decay)));
  }
}

void linear_ode_panels::at(double x, double& w, double& v) const {
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), x);
  const std::size_t k = after == starts_.begin() ? 0 : static_cast<std::size_t>(after - starts_.begin()) - 1;
  const double h = half_widths_[k];
  const double t = std::min(1.0, std::max(-1.0, (x - starts_[k]) / h - 1.0));
  const double* series = series_.data() + 2 * series_terms * k;
  w = sum_series(series, series_terms, t);
  v = sum_series(series + series_terms, series_terms - 1, t);
}

}  // namespace fentra
