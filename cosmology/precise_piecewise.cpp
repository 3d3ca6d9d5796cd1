#include "cosmology/precise_piecewise.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int first_cell_count = 16;

// The Chebyshev nodes of degree + 1 points on [-1, 1].
std::array<double, piecewise_polynomial::terms> chebyshev_nodes() {
  std::array<double, piecewise_polynomial::terms> t{};
  for (int j = 0; j < piecewise_polynomial::terms; ++j)
    t[j] = std::cos(pi * (j + 0.5) / piecewise_polynomial::terms);
  return t;
}

// Monomial coefficients (in t) of the interpolant through the values at the Chebyshev
// nodes: the Chebyshev coefficients, then T_k expanded by the recurrence.
std::array<double, piecewise_polynomial::terms> monomial_interpolant(
    const std::array<double, piecewise_polynomial::terms>& values) {
  constexpr int n = piecewise_polynomial::terms;
  std::array<double, n> chebyshev{};
  for (int k = 0; k < n; ++k) {
    double sum = 0.0;
    for (int j = 0; j < n; ++j) sum += values[j] * std::cos(pi * k * (j + 0.5) / n);
    chebyshev[k] = (k == 0 ? 1.0 : 2.0) * sum / n;
  }
  std::array<double, n> result{}, previous{}, current{};  // T_{k-1}, T_k in monomials
  previous[0] = 1.0;
  current[1] = 1.0;
  result[0] = chebyshev[0];
  for (int m = 0; m < n; ++m) result[m] += chebyshev[1] * current[m];
  for (int k = 2; k < n; ++k) {
    std::array<double, n> next{};
    for (int m = 0; m < n; ++m) next[m] = (m > 0 ? 2.0 * current[m - 1] : 0.0) - previous[m];
    for (int m = 0; m < n; ++m) result[m] += chebyshev[k] * next[m];
    previous = current;
    current = next;
  }
  return result;
}

}  // namespace

piecewise_polynomial piecewise_polynomial::fit_cells(const function& f, double lower,
                                                     double upper, int cells) {
  piecewise_polynomial p;
  p.lower_ = lower;
  p.cells_ = cells;
  p.cells_per_unit_ = cells / (upper - lower);
  p.last_cell_ = cells - 1;
  p.coefficients_.resize(static_cast<std::size_t>(cells) * terms);
  const std::array<double, terms> t = chebyshev_nodes();
  const double width = (upper - lower) / cells;
  for (int cell = 0; cell < cells; ++cell) {
    const double middle = lower + (cell + 0.5) * width;
    std::array<double, terms> values{};
    for (int j = 0; j < terms; ++j) values[j] = f(middle + 0.5 * width * t[j]);
    const std::array<double, terms> c = monomial_interpolant(values);
    std::copy(c.begin(), c.end(), p.coefficients_.begin() + cell * terms);
  }
  return p;
}

// The largest relative difference from f at the Chebyshev extrema of each cell, which lie
// between the nodes and include both cell ends.
double piecewise_polynomial::check(const function& f) const {
  double worst = 0.0;
  const double width = 1.0 / cells_per_unit_;
  for (int cell = 0; cell < cells_; ++cell) {
    for (int j = 0; j <= terms; ++j) {
      const double t = std::cos(pi * j / terms);
      // Kept strictly inside the cell, so the evaluation takes this cell's polynomial.
      const double x = lower_ + (cell + 0.5 + 0.5 * t * (1.0 - 1e-12)) * width;
      const double exact = f(x);
      const double error = std::fabs((*this)(x) - exact) / std::fabs(exact);
      if (!(error <= worst)) worst = error;  // NaN makes the fit fail
    }
  }
  return worst;
}

piecewise_polynomial piecewise_polynomial::fit(const function& f, double lower, double upper,
                                               double tolerance, int max_cells) {
  piecewise_polynomial p;
  for (int cells = first_cell_count;; cells *= 2) {
    p = fit_cells(f, lower, upper, cells);
    p.worst_error_ = p.check(f);
    if (p.worst_error_ <= tolerance || cells * 2 > max_cells) return p;
  }
}
