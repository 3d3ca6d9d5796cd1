#ifndef FENTRA_COSMOLOGY_NUMERICS_POWER_SERIES_H
#define FENTRA_COSMOLOGY_NUMERICS_POWER_SERIES_H

namespace fentra {

// The first `terms` Taylor coefficients about t = 0 of p(t)^exponent, p the polynomial
// sum_j p[j] t^j (j < p_terms) with p[0] > 0: from p q' = exponent p' q, each coefficient
// from the previous ones in about p_terms operations, without allocating.
void power_series(const double* p, int p_terms, double exponent, double* q, int terms);

}  // namespace fentra

#endif
