#ifndef FENTRA_CATALOGUE_COLUMN_SOURCE_H
#define FENTRA_CATALOGUE_COLUMN_SOURCE_H

#include <cstdint>

#include "catalogue/outcome.h"

// One float column of a catalogue, opened read-only on every rank, read as doubles in row
// ranges. read is collective: every rank calls it at every step, with count 0 when it has
// nothing to read.
class column_source {
 public:
  virtual ~column_source() = default;

  virtual std::int64_t rows() const = 0;

  // Rows [first, first + count) into values[0 .. count-1], converted to double.
  virtual outcome read(std::int64_t first, std::int64_t count, double* values) = 0;
};

#endif
