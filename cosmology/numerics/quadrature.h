#ifndef FENTRA_COSMOLOGY_PRECISE_QUADRATURE_H
#define FENTRA_COSMOLOGY_PRECISE_QUADRATURE_H

#include <vector>

// An n-point Gauss-Legendre rule on [-1, 1]: exact for polynomials of degree 2n - 1, and
// for the smooth integrands of the precise forms accurate to rounding on short intervals.
// The nodes are computed the same way every time, so every rank gets the same rule.
class gauss_legendre {
 public:
  explicit gauss_legendre(int points);

  // The integral of f over [lower, upper].
  template <class F>
  double integrate(F f, double lower, double upper) const {
    const double half = 0.5 * (upper - lower);
    const double middle = 0.5 * (upper + lower);
    double sum = 0.0;
    for (std::size_t i = 0; i < nodes_.size(); ++i) sum += weights_[i] * f(middle + half * nodes_[i]);
    return half * sum;
  }
  // The rule itself, for loops that sum many integrals node by node.
  int points() const { return static_cast<int>(nodes_.size()); }
  double node(int i) const { return nodes_[static_cast<std::size_t>(i)]; }
  double weight(int i) const { return weights_[static_cast<std::size_t>(i)]; }

 private:
  std::vector<double> nodes_;
  std::vector<double> weights_;
};

#endif
