#include "cosmology/numerics/quadrature.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int newton_steps = 100;
// The roots lie in (-1, 1), where a double's spacing is at most 1.1e-16: a smaller Newton
// step no longer moves the root.
constexpr double newton_converged = 1e-16;

struct legendre_value {
  double p;           // P_n(x)
  double derivative;  // P_n'(x)
};

legendre_value legendre(int n, double x) {
  double p0 = 1.0, p1 = x;
  for (int k = 2; k <= n; ++k) {
    const double p2 = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
    p0 = p1;
    p1 = p2;
  }
  return {p1, n * (x * p1 - p0) / (x * x - 1.0)};
}

}  // namespace

gauss_legendre::gauss_legendre(int points) : nodes_(points), weights_(points) {
  // Newton's method on P_n from the Chebyshev-like first guesses; the roots are symmetric.
  for (int i = 0; i < (points + 1) / 2; ++i) {
    double x = std::cos(pi * (i + 0.75) / (points + 0.5));
    legendre_value v = legendre(points, x);
    for (int step = 0; step < newton_steps; ++step) {
      const double dx = v.p / v.derivative;
      x -= dx;
      v = legendre(points, x);
      if (std::fabs(dx) < newton_converged) break;
    }
    const double w = 2.0 / ((1.0 - x * x) * v.derivative * v.derivative);
    nodes_[i] = -x;
    nodes_[points - 1 - i] = x;
    weights_[i] = weights_[points - 1 - i] = w;
  }
  if (points % 2 == 1) nodes_[points / 2] = 0.0;
}
