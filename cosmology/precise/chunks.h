#ifndef FENTRA_COSMOLOGY_PRECISE_CHUNKS_H
#define FENTRA_COSMOLOGY_PRECISE_CHUNKS_H

#include <algorithm>
#include <cstddef>
#include <functional>
#include <type_traits>

// The element loops of the precise forms run over chunks of a fixed length: every pass
// over a chunk stays in the first-level cache, the loops have a trip count known to the
// compiler (so they vectorise even under its cheapest cost model), and every element takes
// the same code path whatever its position: a last, shorter chunk is padded with zeros.
constexpr int precise_chunk = 256;

namespace precise_chunks_detail {

// Whether n doubles from a and n from b share any memory.
inline bool overlap(const double* a, const double* b, std::size_t n) {
  const std::less<const double*> before;
  return before(a, b + n) && before(b, a + n);
}

}  // namespace precise_chunks_detail

// Calls convert(chunk, results) on each chunk of in[0..n), with chunk its inputs as
// doubles, and stores the results in out[0..n). convert reads the whole chunk and may
// write the results before it has read all of it, so chunk never shares memory with
// results: a whole chunk of doubles is read where it lies unless in and out overlap, any
// other chunk (floats, the last, shorter chunk, or an input that out overlaps) is read
// from a copy (floats widened). A whole chunk's results go straight to out; the last,
// shorter one's through a buffer. So out may be in.
template <class Z, class Convert>
void convert_in_chunks(const Z* in, double* out, int n, Convert convert) {
  bool read_in_place = false;
  if constexpr (std::is_same<Z, double>::value)
    read_in_place = !precise_chunks_detail::overlap(in, out, n);
  double chunk[precise_chunk];
  double last[precise_chunk];
  for (int first = 0; first < n; first += precise_chunk) {
    const int count = std::min(precise_chunk, n - first);
    if (count == precise_chunk && read_in_place) {
      if constexpr (std::is_same<Z, double>::value) convert(in + first, out + first);
      continue;
    }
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
