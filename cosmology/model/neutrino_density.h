#ifndef FENTRA_COSMOLOGY_MODEL_NEUTRINO_DENSITY_H
#define FENTRA_COSMOLOGY_MODEL_NEUTRINO_DENSITY_H

// The energy density of one neutrino species of mass m at temperature T relative to the
// same species massless, as a function of y = m c^2 / (k_B T):
//   F(y) = 120 / (7 pi^4) integral_0^inf x^2 sqrt(x^2 + y^2) / (e^x + 1) dx,
// F(0) = 1 and F ~ 180 zeta(3) / (7 pi^4) y for y >> 1. The exact integral, fitted once per
// process to 1e-13 relative; safe to call from several threads at once.
namespace fentra {

double neutrino_density(double y);
// y F'(y): the term the growth equation needs through d ln E / d ln a.
double neutrino_density_slope(double y);
// Both at once, the same bits.
void neutrino_density_and_slope(double y, double& density, double& slope);
// neutrino_density at n values at once, the same bits, in loops that vectorise (a new
// model samples its integrands on whole panels of points).
void neutrino_density_each(const double* y, double* density, int n);

// The integrals themselves, by quadrature (slow; for the fit and for tests).
double neutrino_density_integral(double y);
double neutrino_density_slope_integral(double y);

}  // namespace fentra

#endif
