#ifndef FENTRA_COSMOLOGY_UNFILLED_RESULT_H
#define FENTRA_COSMOLOGY_UNFILLED_RESULT_H

#include <vector>

#include "framework/attribute/attribute.h"

// A result of n doubles on FENTRA_COMM with the Context of Attribute's value constructor,
// made by the same collective steps, but not filled: for operations that write every
// element.
inline Attribute unfilled_result(int n) {
  da<double> array;
  array.da_create(std::vector<int>(1, n), FENTRA_COMM, 0);
  Attribute result;
  // The default Context is the result's alone: it takes the grid in place.
  *result.context = Context(std::vector<double>(1, 0.0), std::vector<double>(1, 1.0),
                            std::vector<int>(1, n), nullptr);
  result.data = new Attribute_Array(std::move(array));
  result.type = TYPE_DOUBLE;
  return result;
}

#endif
