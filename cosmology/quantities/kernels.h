#ifndef FENTRA_COSMOLOGY_QUANTITIES_KERNELS_H
#define FENTRA_COSMOLOGY_QUANTITIES_KERNELS_H

#include <cstddef>

#include "cosmology/model/model.h"
#include "cosmology/quantities/quantity.h"

// The plain-memory forms of the typed model: n values in, n results out, in the calling
// thread, no MPI. The only place the typed model's numbers are computed; the attribute
// forms (attribute_forms.h), the tool and Python call these. Safe to call from several
// threads at once on one model. out may be the input. Redshifts outside -1 < z < infinity
// (valid_redshift) and those the model does not reach give NaN.
namespace fentra {

// How a call computes the line-of-sight distance (and the distances, distance modulus,
// comoving volume and kpc per arcmin formed from it), the lookback time, the age, the
// growth factor and the growth rate: from the model's fits, made on the first call that
// needs them and cheapest per element after (catalogues), or without fits: the distances
// and times from the series of their integrands, which a new model holds already, the
// growth from a solve of the growth equation to its error bound (no tighter, since no fit
// is made of it), each state read by one step from the solve's: several times the cost
// per element (a new model and a few thousand redshifts, as in parameter inference). Both
// hold the same error bounds and give each redshift the same bits whatever else the call
// holds and on any rank; they differ from each other in the last digits. The other
// quantities take their fits either way, as does the growth of the cosmological constant
// models without radiation (an integral of its own). automatic: for a new model and a few
// thousand redshifts the cheaper of the two by the model's class alone (never by the
// call's redshifts): the fits of the distances and times where the model has no radiation
// (their fits are cheap to make there), the series where it has; the growth's own solve.
// The flat cosmological constant models without radiation (Omega_Lambda >= 0) take, by
// integrated and automatic alike, the line-of-sight distance from one function of the
// whole class fitted once per process (cosmology/model/flat_constant_distance.h): a new
// such model makes no series and no fit for its distances.
enum class evaluation_method {
  fitted,      // the model's fits: cheapest per element once made (catalogues)
  integrated,  // no fits: the integrands' series and the growth's own solve
  automatic,   // the cheaper of the two for a new model, by the model's class alone
};

// The quantity at each redshift. units apply to lengths and volumes (the table's unit and
// unit_over_h); normalisation to growth only. The defaults are Mpc and D(0) = 1; the tool
// and Python default to Mpc/h and D -> a.
void evaluate(const model& m, quantity which, const double* z, double* out, std::size_t n,
              units length_units = units::mpc,
              growth_normalisation normalisation = growth_normalisation::today,
              evaluation_method method = evaluation_method::fitted);

// Several quantities of the same redshifts in one pass: out[k][i] is which[k] at z[i], for
// k < count. Per chunk of redshifts the line-of-sight distance chi and S_k(chi) are
// computed once and shared by every quantity formed from them (the distances, the
// distance modulus, the comoving volume and kpc per arcmin); evaluate is the case
// count = 1 of the same code, so every out[k] has the bits evaluate gives which[k] alone.
// A quantity may be asked for more than once. Each out[k] is either z itself or shares no
// memory with z, and no two of them share memory.
void evaluate_several(const model& m, const quantity* which, std::size_t count, const double* z,
                      double* const* out, std::size_t n, units length_units = units::mpc,
                      growth_normalisation normalisation = growth_normalisation::today,
                      evaluation_method method = evaluation_method::fitted);

// The angular diameter distance of z2 seen from z1 (z1 <= z2):
// S_k(chi(z2) - chi(z1)) / (1 + z2); NaN for z2 < z1.
void angular_diameter_between(const model& m, const double* z1, const double* z2, double* out,
                              std::size_t n, units length_units = units::mpc);

// The redshift at each value of an invertible quantity (describe(which).invertible:
// comoving, luminosity, distance_modulus, lookback_time, comoving_volume); NaN for values
// the model does not reach. fitted: from fits made on first use (catalogues); integrated
// and automatic (in every class: the search costs a new model far less than the fits): no
// fit, Newton steps per value on the series (the closed form of the flat cosmological
// constant models' distance in theirs; inverse_newton.h), up to
// largest_inverse_redshift, and the fits beyond. The two differ in the last digits; each
// value's redshift depends on the value alone. A closed model's luminosity distance that
// reaches a maximum before largest_inverse_redshift takes the search by every method: each
// value its smallest redshift, NaN above the maximum. Throws std::invalid_argument for
// another quantity.
void redshift_at(const model& m, quantity which, const double* values, double* z,
                 std::size_t n, units length_units = units::mpc,
                 evaluation_method method = evaluation_method::fitted);

}  // namespace fentra

#endif
