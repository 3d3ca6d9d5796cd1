#ifndef FENTRA_COSMOLOGY_QUANTITIES_CHUNK_KERNELS_H
#define FENTRA_COSMOLOGY_QUANTITIES_CHUNK_KERNELS_H

#include "cosmology/model/background.h"
#include "cosmology/model/model.h"
#include "cosmology/precise/chunks.h"

// The computing steps of every form, on one chunk of precise_chunk redshifts, in Hubble
// units (c/H0, 1/H0). Redshifts z >= 0 take the fits in u = 1/sqrt(1 + z), placed by loops
// without branches or lookups; blueshifts, invalid and unreachable redshifts are set at
// the end (NaN where the model does not reach them).
namespace fentra {
namespace chunk {

// Line-of-sight comoving distance chi.
void line_of_sight(const background& b, const double* z, double* chi);
// Lookback time.
void lookback(const background& b, const double* z, double* t);
// Age at z; NaN for bounced models.
void age(const background& b, const double* z, double* t);
// The same three from the background's series instead of its fits
// (background::distance_integrated). The distance and the lookback time take the series for
// the first `rows` redshifts only: those beyond are a short chunk's padding, whose results
// no caller reads, set to 0 (a short call pays for its own redshifts alone).
void line_of_sight_integrated(const background& b, const double* z, double* chi,
                              int rows = precise_chunk);
void lookback_integrated(const background& b, const double* z, double* t,
                         int rows = precise_chunk);
void age_integrated(const background& b, const double* z, double* t);
// E(z).
void expansion(const background& b, const double* z, double* e);
// D / (a + 2 a_eq / 3) (see background.h), and the scale factor.
void growth_over_scale(const background& b, const double* z, double* g, double* a);
// D in the "a" normalisation, and the scale factor.
void growth_a(const background& b, const double* z, double* d, double* a);
// f = d ln D / d ln a.
void growth_rate(const background& b, const double* z, double* f);
// growth_a's D and f from the growth equation's own solve instead of its fits
// (background::growth_integrated); in the cosmological constant models, whose growth is an
// integral of its own, the fitted kernels' values.
void growth_a_integrated(const background& b, const double* z, double* d);
void growth_rate_integrated(const background& b, const double* z, double* f);

// S_k(chi)^2 / E: the comoving volume per steradian per unit redshift.
void differential_volume(const background& b, transverse_form form, double omega_k,
                         const double* z, double* v);
// chi -> S_k(chi): sin(k chi) / k, sinh(k chi) / k (k = sqrt|Omega_k|) or chi.
void transverse(transverse_form form, double omega_k, double* d);
// S_k(chi) -> the comoving volume in units of (c/H0)^3: 4 pi integral_0^chi S_k^2,
// without cancellation for small k chi.
void volume(transverse_form form, double omega_k, const double* chi, double* v);

// ln and exp of a chunk in place, in loops that vectorise (std::log and std::exp for
// arguments outside the vector forms' ranges); the log of the first count values only
// (a short chunk's rows, its padding left as it is).
void natural_log(double* x, int count = precise_chunk);
void natural_exp(double* x);

// The same for one distance.
double transverse_of(transverse_form form, double omega_k, double chi);
// d S_k / d chi: cos(k chi), cosh(k chi) or 1 (negative beyond a closed model's half-way
// point, where S_k falls).
double transverse_slope_of(transverse_form form, double omega_k, double chi);
double volume_of(transverse_form form, double omega_k, double chi);

}  // namespace chunk
}  // namespace fentra

#endif
