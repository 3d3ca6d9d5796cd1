#ifndef FENTRA_CATALOGUE_OUTPUT_FITS_TABLE_OUTPUT_H
#define FENTRA_CATALOGUE_OUTPUT_FITS_TABLE_OUTPUT_H

#include <mpi.h>

#include <memory>
#include <string>
#include <vector>

#include "catalogue/output/column_type.h"
#include "catalogue/output/file_reservation.h"
#include "catalogue/output/fits_row_encoding.h"
#include "catalogue/output/table_output.h"

// The tool's FITS output: an empty primary HDU and one binary table, a column per output
// column (TTYPE, TFORM, TUNIT), the run described in header keywords (HIERARCH for names
// longer than eight characters, CONTINUE for long strings). All ranks write: each writes
// its own rows, encoded as the file stores them (fits_row_encoding), with one independent
// MPI-IO write per block, at the offset its first row has; rank 0 writes the header, in a
// space set aside before the data, and the padding of the data's last block when the file
// is closed. Row counts and offsets are 64-bit (NAXIS2 takes any count).
class fits_table_output : public table_output {
 public:
  static outcome create(const std::string& path, MPI_Comm comm, std::int64_t rows,
                        const std::vector<output_column>& columns,
                        std::unique_ptr<table_output>& output);
  ~fits_table_output() override;

  // Fixes the header's space (the cards described so far and room for a few more) and
  // starts reserving, on a thread of rank 0, the file system's blocks for the whole file:
  // header, rows and the last block's padding. Call it after the run is described.
  void start_reserving() override;
  outcome finish_reserving() override { return reservation_.finish(); }
  outcome write_block(std::int64_t first, std::int64_t count,
                      const std::vector<const void*>& columns) override;
  const fits_row_encoding* row_encoding() const override { return &encoding_; }
  outcome write_encoded(std::int64_t first, std::int64_t count,
                        const unsigned char* rows) override;
  outcome describe(const std::string& name, double value) override;
  outcome describe(const std::string& name, std::int64_t value) override;
  outcome describe(const std::string& name, const std::string& value) override;
  outcome describe(const std::string& name, const std::vector<double>& values) override;
  outcome close() override;

 private:
  fits_table_output(const std::string& path, MPI_Comm comm, std::int64_t rows,
                    const std::vector<output_column>& columns);
  void fix_data_start();
  std::size_t file_bytes() const;  // once the data start is fixed
  std::string header_without_end() const;
  std::string header() const;

  std::string path_;
  MPI_Comm comm_ = MPI_COMM_NULL;
  MPI_File file_ = MPI_FILE_NULL;
  std::int64_t rows_ = 0;
  std::vector<output_column> columns_;
  fits_row_encoding encoding_;
  std::size_t row_bytes_ = 0;
  std::size_t data_start_ = 0;  // file offset of the first row, fixed before the first
  std::vector<std::string> described_;  // header cards of describe(), in order
  std::vector<unsigned char> encoded_;  // write_block's rows as they lie in the file
  room_reservation reservation_;
};

#endif
