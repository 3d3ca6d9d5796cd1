#include "cosmology/model/neutrino_density.h"

#include <algorithm>
#include <cmath>

#include "cosmology/model/constants.h"
#include "cosmology/numerics/piecewise_polynomial.h"
#include "cosmology/numerics/quadrature.h"

namespace fentra {
namespace {

constexpr double normalisation = 120.0 / (7.0 * pi * pi * pi * pi);
// e^-x x^3 at the end is below 1e-17 of the integral.
constexpr double integration_end = 52.0;
constexpr double panel_width = 4.0;
constexpr double fit_tolerance = 1e-13;
constexpr int max_fit_cells = 1024;

const gauss_legendre& rule() {
  static const gauss_legendre r(20);
  return r;
}

// integral_0^end of f, panels of panel_width; below max(y, 1) panels grow geometrically
// from y / 64, since the integrand changes on the scale y there.
template <class F>
double fermi_integral(F f, double y) {
  double sum = 0.0;
  double lower = 0.0;
  const double small_scale = std::min(y, 1.0);
  if (small_scale > 0.0) {
    double upper = small_scale / 64.0;
    sum += rule().integrate(f, 0.0, upper);
    for (; upper < 1.0; upper *= 2.0) {
      const double next = std::min(2.0 * upper, 1.0);
      sum += rule().integrate(f, upper, next);
      lower = next;
    }
  }
  for (; lower < integration_end; lower += panel_width)
    sum += rule().integrate(f, lower, lower + panel_width);
  return normalisation * sum;
}

// Fitted in s = y / (1 + y) on [0, 1]: F / (1 + y) and y F' (1 + y) / y^2 are smooth and
// bounded there, including s = 1 (y = infinity).
double y_of(double s) { return s / (1.0 - s); }

const piecewise_polynomial& density_fit() {
  static const piecewise_polynomial fit = piecewise_polynomial::fit(
      [](double s) {
        if (s >= 1.0) return 180.0 * 1.2020569031595942 / (7.0 * pi * pi * pi * pi);
        const double y = y_of(s);
        return neutrino_density_integral(y) / (1.0 + y);
      },
      0.0, 1.0, fit_tolerance, max_fit_cells);
  return fit;
}

// The small-y limit of y F' / y^2: normalisation * integral x / (e^x + 1) = pi^2 / 12 of it.
constexpr double slope_at_zero = normalisation * pi * pi / 12.0;

const piecewise_polynomial& slope_fit() {
  static const piecewise_polynomial fit = piecewise_polynomial::fit(
      [](double s) {
        if (s <= 0.0) return slope_at_zero;
        if (s >= 1.0) return 180.0 * 1.2020569031595942 / (7.0 * pi * pi * pi * pi);
        const double y = y_of(s);
        return neutrino_density_slope_integral(y) * (1.0 + y) / (y * y);
      },
      0.0, 1.0, fit_tolerance, max_fit_cells);
  return fit;
}

}  // namespace

double neutrino_density_integral(double y) {
  return fermi_integral(
      [y](double x) { return x * x * std::sqrt(x * x + y * y) / (std::exp(x) + 1.0); }, y);
}

double neutrino_density_slope_integral(double y) {
  if (y == 0.0) return 0.0;
  return fermi_integral(
      [y](double x) {
        return x * x * y * y / (std::sqrt(x * x + y * y) * (std::exp(x) + 1.0));
      },
      y);
}

double neutrino_density(double y) {
  if (y == 0.0) return 1.0;
  return density_fit()(y / (1.0 + y)) * (1.0 + y);
}

double neutrino_density_slope(double y) {
  if (y == 0.0) return 0.0;
  return slope_fit()(y / (1.0 + y)) * y * y / (1.0 + y);
}

void neutrino_density_each(const double* y, double* density, int n) {
  constexpr int block = 32;
  const piecewise_polynomial& fit = density_fit();
  int cell[block];
  double t[block];
  for (int first = 0; first < n; first += block) {
    const int count = std::min(block, n - first);
    const double* ys = y + first;
    double* out = density + first;
    for (int i = 0; i < count; ++i) fit.place(ys[i] / (1.0 + ys[i]), cell[i], t[i]);
    fit.at_each(cell, t, out, count);
    for (int i = 0; i < count; ++i) out[i] = ys[i] == 0.0 ? 1.0 : out[i] * (1.0 + ys[i]);
  }
}

void neutrino_density_and_slope(double y, double& density, double& slope) {
  if (y == 0.0) {
    density = 1.0;
    slope = 0.0;
    return;
  }
  const double s = y / (1.0 + y);
  density = density_fit()(s) * (1.0 + y);
  slope = slope_fit()(s) * y * y / (1.0 + y);
}

}  // namespace fentra
