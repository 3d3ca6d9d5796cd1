#ifndef FENTRA_COSMOLOGY_PRECISE_CHUNKS_H
#define FENTRA_COSMOLOGY_PRECISE_CHUNKS_H

#include <algorithm>

// The element loops of the precise forms run over chunks of a fixed length: every pass
// over a chunk stays in the first-level cache, the loops have a trip count known to the
// compiler (so they vectorise even under its cheapest cost model), and every element takes
// the same code path whatever its position: a last, shorter chunk is padded with zeros.
constexpr int precise_chunk = 256;

// Calls convert(chunk, results) on each chunk of in[0..n), with chunk a copy of its inputs
// as doubles (floats widened), and stores the results in out[0..n). A whole chunk's results
// go straight to out; the last, shorter one's through a buffer. Since convert only ever
// reads the copy, out may be in.
template <class Z, class Convert>
void convert_in_chunks(const Z* in, double* out, int n, Convert convert) {
  double chunk[precise_chunk];
  double last[precise_chunk];
  for (int first = 0; first < n; first += precise_chunk) {
    const int count = std::min(precise_chunk, n - first);
    std::fill(std::copy(in + first, in + first + count, chunk), chunk + precise_chunk, 0.0);
    if (count == precise_chunk) {
      convert(static_cast<const double*>(chunk), out + first);
    } else {
      convert(static_cast<const double*>(chunk), last);
      std::copy(last, last + count, out + first);
    }
  }
}

#endif
