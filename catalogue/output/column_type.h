#ifndef FENTRA_CATALOGUE_OUTPUT_COLUMN_TYPE_H
#define FENTRA_CATALOGUE_OUTPUT_COLUMN_TYPE_H

#include <cstddef>
#include <string>
#include <utility>

// The element type of an output column, as it lies in memory (native byte order; text as
// `size` bytes per row, padded with NUL). A vector column holds `elements` numbers per row,
// side by side: an (N, k) dataset, a FITS column of repeat k.
struct column_type {
  enum class kind { real, signed_integer, unsigned_integer, text };
  kind what = kind::real;
  std::size_t size = sizeof(double);  // bytes per element (per row for text)
  std::size_t elements = 1;           // elements per row (1 for text)

  column_type() = default;
  column_type(kind what_, std::size_t size_, std::size_t elements_ = 1)
      : what(what_), size(size_), elements(elements_) {}

  static column_type float64() { return {kind::real, 8}; }
  static column_type float32() { return {kind::real, 4}; }

  std::size_t row_bytes() const { return size * elements; }
  column_type vector_of(std::size_t k) const { return {what, size, k}; }

  bool operator==(const column_type& o) const {
    return what == o.what && size == o.size && elements == o.elements;
  }
};

// "float64", "int16", "text of 4 bytes", "float64 x 3": for messages.
std::string describe(const column_type& type);

// A column of the output: its name, units in the tool's notation ("" for none), and element
// type. fits_units, when given, is written as the FITS unit as it is (a unit carried from a
// FITS input); else the FITS unit is the units in FITS's notation.
struct output_column {
  std::string name;
  std::string units;
  column_type type = column_type::float64();
  std::string fits_units;

  output_column() = default;
  output_column(std::string name_, std::string units_, column_type type_,
                std::string fits_units_ = "")
      : name(std::move(name_)), units(std::move(units_)), type(type_),
        fits_units(std::move(fits_units_)) {}
};

#endif
