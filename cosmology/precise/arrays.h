#ifndef FENTRA_COSMOLOGY_PRECISE_ARRAYS_H
#define FENTRA_COSMOLOGY_PRECISE_ARRAYS_H

#include <algorithm>
#include <climits>
#include <cstddef>
#include <limits>

#include "cosmology/cosmology.h"
#include "cosmology/precise/chunks.h"

// The precise forms on plain memory of the calling process: n values in, n results out, no
// attribute and no MPI call, so not collective. Element by element they give the attribute
// forms' results bit for bit (those do not depend on how the elements are distributed),
// with the same messages for problems of the arguments or the model, and NaN where those
// forms give NaN. n is not bounded by the 2^31 - 1 elements of one attribute; out may be
// the input.

// As redshift_to_distance_precise.
void precise_distances(const cosmology& model, const double* z, double* out, std::size_t n,
                       int distance_type, int h_units);

// As distance_to_redshift: comoving distances in, redshifts out.
void precise_redshifts(const cosmology& model, const double* distance, double* out,
                       std::size_t n, int h_units);

// As redshift_to_growth_precise.
void precise_growth(const cosmology& model, const double* z, double* out, std::size_t n,
                    int normalisation);

// As redshift_to_growth_rate.
void precise_growth_rates(const cosmology& model, const double* z, double* out, std::size_t n);

namespace precise_arrays_detail {

// convert_in_chunks over all n elements, in pieces of whole chunks that fit its count;
// NaN everywhere where the operation cannot compute.
template <class Convert>
void convert_all(const double* in, double* out, std::size_t n, bool computes, Convert convert) {
  if (!computes) {
    std::fill(out, out + n, std::numeric_limits<double>::quiet_NaN());
    return;
  }
  constexpr std::size_t piece = static_cast<std::size_t>(INT_MAX / precise_chunk) * precise_chunk;
  for (std::size_t first = 0; first < n; first += piece)
    convert_in_chunks(in + first, out + first, static_cast<int>(std::min(piece, n - first)),
                      convert);
}

}  // namespace precise_arrays_detail

#endif
