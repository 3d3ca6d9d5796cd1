#ifndef FENTRA_CATALOGUE_OUTPUT_FITS_ROW_ENCODING_H
#define FENTRA_CATALOGUE_OUTPUT_FITS_ROW_ENCODING_H

#include <cstddef>
#include <vector>

#include "catalogue/output/column_type.h"

// FITS keeps one signedness per integer width (bytes unsigned, the others signed); the
// other is stored with its top bit flipped, which TZERO = +-2^(bits-1) undoes.
bool fits_flips_top_bit(const column_type& type);

// The rows of a FITS binary table as they lie in the file: row after row, the columns in
// order within a row, numbers big-endian (top bit flipped where fits_flips_top_bit). It
// makes no MPI call and keeps no state, so threads encode parts of one block at once.
class fits_row_encoding {
 public:
  explicit fits_row_encoding(const std::vector<column_type>& types);

  std::size_t row_bytes() const { return row_bytes_; }
  std::size_t columns() const { return types_.size(); }

  // Rows [first, end) of column `column`, from values (row 0 of the block at values, in
  // the column's memory type), into their place in rows (row 0 of the block at rows).
  void encode(std::size_t column, const void* values, std::size_t first, std::size_t end,
              unsigned char* rows) const;

 private:
  std::vector<column_type> types_;
  std::vector<std::size_t> offsets_;  // of each column within a row
  std::size_t row_bytes_ = 0;
};

#endif
