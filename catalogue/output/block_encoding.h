#ifndef FENTRA_CATALOGUE_OUTPUT_BLOCK_ENCODING_H
#define FENTRA_CATALOGUE_OUTPUT_BLOCK_ENCODING_H

#include <cstddef>

#include "catalogue/conversion/block_buffers.h"
#include "catalogue/conversion/block_conversion.h"
#include "catalogue/output/fits_row_encoding.h"

// A converted block's rows encoded as an output that stores whole rows (FITS) keeps them,
// into the block's `encoded`, so that the writing thread only writes them. The columns
// final after the in-memory conversion (and the copied ones) are encoded in the same parts,
// each by the thread that converted it, right after it; the columns computed through the
// library's attributes afterwards, on the writing thread. No MPI call.
class block_encoding {
 public:
  block_encoding(const block_conversion& conversion, const fits_row_encoding& encoding)
      : conversion_(conversion), encoding_(encoding) {}

  void size_buffers(block_buffers& b, std::size_t rows) const;

  // After conversion.convert_in_memory(b, part, parts), on the same thread.
  void encode_part(block_buffers& b, int part, int parts) const;
  // After conversion.convert_through_attributes(b).
  void encode_through_attributes(block_buffers& b) const;

 private:
  void encode(block_buffers& b, bool in_memory, row_span rows) const;

  const block_conversion& conversion_;
  const fits_row_encoding& encoding_;
};

#endif
