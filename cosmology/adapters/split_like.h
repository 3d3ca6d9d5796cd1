#ifndef FENTRA_COSMOLOGY_SPLIT_LIKE_H
#define FENTRA_COSMOLOGY_SPLIT_LIKE_H

#include "framework/attribute/attribute.h"

// The input array, when its elements of type Z are split like the result's: the same
// communicator, the same dimensions and no extra slabs. Then the elements the result
// gives this rank are exactly the ones it stores of the input, and both can be read and
// written in place (framework/array/own_storage.h). The answer is the same on every rank.
template <class Z>
const da<Z>* split_like(const Attribute& z, const da<double>& result) {
  const da<Z>* in = z.data != nullptr ? boost::get<da<Z>>(z.data) : nullptr;
  if (in == nullptr || in->da_comm != result.da_comm || in->da_dims != result.da_dims ||
      in->da_extra_slabs != 0)
    return nullptr;
  return in;
}

#endif
