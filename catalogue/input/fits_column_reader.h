#ifndef FENTRA_CATALOGUE_INPUT_FITS_COLUMN_READER_H
#define FENTRA_CATALOGUE_INPUT_FITS_COLUMN_READER_H

#include <fitsio.h>

#include <memory>
#include <string>

#include "catalogue/input/column_source.h"

// A scalar float64 ('D') or float32 ('E') column of a FITS binary table extension, or a
// vector one of `width` elements ('3D'), opened read-only by every rank on its own; each
// rank reads only its own rows. Column names match without regard to case, as FITS names
// do.
class fits_column_reader : public column_source {
 public:
  // extension: 1 for the first extension after the primary HDU.
  static outcome open(const std::string& path, int extension, const std::string& column,
                      std::unique_ptr<column_source>& reader, int width = 1);

  ~fits_column_reader() override;

  std::int64_t rows() const override { return rows_; }
  int width() const override { return width_; }
  outcome read(std::int64_t first, std::int64_t count, double* values) override;

 private:
  fits_column_reader() = default;
  fits_column_reader(const fits_column_reader&) = delete;
  fits_column_reader& operator=(const fits_column_reader&) = delete;

  std::string label_;
  fitsfile* file_ = nullptr;
  int column_ = 0;
  std::int64_t rows_ = 0;
  int width_ = 1;
};

#endif
