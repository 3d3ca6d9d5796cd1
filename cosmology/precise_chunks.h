#ifndef FENTRA_COSMOLOGY_PRECISE_CHUNKS_H
#define FENTRA_COSMOLOGY_PRECISE_CHUNKS_H

#include <algorithm>
#include <vector>

// The element loops of the precise forms run over chunks of a fixed length: every pass
// over a chunk stays in the first-level cache, the loops have a trip count known to the
// compiler (so they vectorise even under its cheapest cost model), and every element takes
// the same code path whatever its position: a last, shorter chunk is padded with zeros.
constexpr int precise_chunk = 256;

// Calls convert(in, out) on each chunk of values, with in a copy of the chunk's inputs;
// the outputs replace the values.
template <class Convert>
void for_each_chunk(std::vector<double>& values, Convert convert) {
  double in[precise_chunk];
  double out[precise_chunk];
  for (std::size_t first = 0; first < values.size(); first += precise_chunk) {
    const std::size_t count = std::min<std::size_t>(precise_chunk, values.size() - first);
    std::fill(std::copy(values.begin() + first, values.begin() + first + count, in),
              in + precise_chunk, 0.0);
    convert(static_cast<const double*>(in), out);
    std::copy(out, out + count, values.begin() + first);
  }
}

#endif
