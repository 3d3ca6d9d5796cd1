#ifndef FENTRA_CATALOGUE_COLUMN_TYPE_H
#define FENTRA_CATALOGUE_COLUMN_TYPE_H

#include <cstddef>
#include <string>

// The element type of an output column, as it lies in memory (native byte order; text as
// `size` bytes per row, padded with NUL).
struct column_type {
  enum class kind { real, signed_integer, unsigned_integer, text };
  kind what = kind::real;
  std::size_t size = sizeof(double);  // bytes per row

  static column_type float64() { return {kind::real, 8}; }
  static column_type float32() { return {kind::real, 4}; }

  bool operator==(const column_type& o) const { return what == o.what && size == o.size; }
};

// "float64", "int16", "text of 4 bytes": for messages.
std::string describe(const column_type& type);

// A column of the output: its name, units ("" for none) and element type.
struct output_column {
  std::string name;
  std::string units;
  column_type type = column_type::float64();
};

#endif
