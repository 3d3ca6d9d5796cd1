#ifndef FENTRA_CATALOGUE_INPUT_COLUMN_SOURCE_H
#define FENTRA_CATALOGUE_INPUT_COLUMN_SOURCE_H

#include <cstdint>

#include "catalogue/job/outcome.h"

// One float column of a catalogue, opened read-only on every rank, read as doubles in row
// ranges: one number per row, or width() side by side (an (N, 3) dataset, a 3D column).
// read is collective: every rank calls it at every step, with count 0 when it has nothing
// to read.
class column_source {
 public:
  virtual ~column_source() = default;

  virtual std::int64_t rows() const = 0;
  virtual int width() const { return 1; }

  // Rows [first, first + count) into values[0 .. count * width() - 1], row after row,
  // converted to double.
  virtual outcome read(std::int64_t first, std::int64_t count, double* values) = 0;
};

#endif
