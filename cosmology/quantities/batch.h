#ifndef FENTRA_COSMOLOGY_QUANTITIES_BATCH_H
#define FENTRA_COSMOLOGY_QUANTITIES_BATCH_H

#include <cstddef>
#include <vector>

#include "cosmology/model/model.h"
#include "cosmology/quantities/kernels.h"
#include "cosmology/quantities/quantity.h"

// Many models per call: K parameter sets (or K models) evaluated at once, spread over a
// number of threads of this process by model (threads kept between calls:
// batch_workers.h), for samplers, grids and Fisher stencils whose cost is the set-up of
// each model. The models are made unshared (model::unshared). No MPI. Row k of a result is what the kernels
// (kernels.h) give model k alone with the same evaluation method, bit for bit, whatever
// the thread count. A parameter set
// the model refuses throws std::invalid_argument whose message starts "parameter set k: "
// and goes on with the model's own (which names the parameter); k is the lowest refused
// index, whatever the thread count (rows of other sets may or may not be written).
namespace fentra {

// A batch's default evaluation method: the automatic one, whose new model and first call
// cost least at the few thousand redshifts of a likelihood (kernels.h). Fixed, and it
// chooses by each model's class, never by n or by thread count, so that a row's bits
// depend on neither.
constexpr evaluation_method batch_evaluation = evaluation_method::automatic;

// threads = 0 takes every hardware thread; never more threads than models.
unsigned batch_threads(unsigned asked, std::size_t count);

// K models of K parameter sets (model::flat when flat), made in up to `threads` threads.
std::vector<model> make_models(const model_parameters* sets, std::size_t count, bool flat,
                               unsigned threads);
// The models of sets[first, first + count), a refusal naming its index in sets: for callers
// that make a long batch in slices (and look at something between two).
std::vector<model> make_models(const model_parameters* sets, std::size_t first,
                               std::size_t count, bool flat, unsigned threads);

// out[k * n + i] is which at z[i] in models[k], for k < count (a count x n row-major
// result). out shares no memory with z.
void evaluate_batch(const model* models, std::size_t count, quantity which, const double* z,
                    double* out, std::size_t n, unsigned threads,
                    units length_units = units::mpc,
                    growth_normalisation normalisation = growth_normalisation::today,
                    evaluation_method method = batch_evaluation);

// The same for parameter sets: each model is made in the thread that evaluates it and
// dropped after, so that a call of many sets holds one model per thread at a time.
void evaluate_batch(const model_parameters* sets, std::size_t count, bool flat, quantity which,
                    const double* z, double* out, std::size_t n, unsigned threads,
                    units length_units = units::mpc,
                    growth_normalisation normalisation = growth_normalisation::today,
                    evaluation_method method = batch_evaluation);

// K models, each with its own redshifts: out[k][i] is which at z[k][i] in models[k], for
// i < n[k]. out[k] is z[k] itself or shares no memory with it.
void evaluate_batch(const model* models, std::size_t count, quantity which,
                    const double* const* z, double* const* out, const std::size_t* n,
                    unsigned threads, units length_units = units::mpc,
                    growth_normalisation normalisation = growth_normalisation::today,
                    evaluation_method method = batch_evaluation);

// angular_diameter_between (kernels.h) of the same n pairs in each of K models, into a
// count x n result.
void angular_diameter_between_batch(const model* models, std::size_t count, const double* z1,
                                    const double* z2, double* out, std::size_t n,
                                    unsigned threads, units length_units = units::mpc);

// redshift_at (kernels.h) of the same n values in each of K models, into a count x n
// result; throws std::invalid_argument, before any thread starts, for a quantity that has
// no inverse.
void redshift_at_batch(const model* models, std::size_t count, quantity which,
                       const double* values, double* z, std::size_t n, unsigned threads,
                       units length_units = units::mpc,
                       evaluation_method method = evaluation_method::fitted);

}  // namespace fentra

#endif
