#ifndef FENTRA_CATALOGUE_OUTPUT_TABLE_OUTPUT_H
#define FENTRA_CATALOGUE_OUTPUT_TABLE_OUTPUT_H

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/job/outcome.h"

class fits_row_encoding;

// An output file of columns with a fixed row count, written collectively: every call is
// made by every rank of the writer's communicator, with the same arguments except the rows
// each rank writes.
class table_output {
 public:
  virtual ~table_output() = default;

  // Starts reserving the file system's space for every row, where the format and the file
  // system allow: on rank 0, on a thread of its own, so that every rank may size, read and
  // convert its first block meanwhile. Called once the run is described; then
  // finish_reserving before the first row is written. Collective.
  virtual void start_reserving() = 0;
  // Waits for the reservation; the same outcome on every rank. Collective.
  virtual outcome finish_reserving() = 0;
  outcome reserve_rows() {
    start_reserving();
    return finish_reserving();
  }

  // Rows [first, first + count) of every column, from columns[c] in the column's memory
  // type (count may be 0).
  virtual outcome write_block(std::int64_t first, std::int64_t count,
                              const std::vector<const void*>& columns) = 0;

  // How an output that stores whole rows (FITS) encodes them, else null. With it the
  // caller may encode each block ahead, on threads that make no MPI call, while the block
  // before is written, and write the encoded rows with write_encoded.
  virtual const fits_row_encoding* row_encoding() const { return nullptr; }
  virtual outcome write_encoded(std::int64_t /*first*/, std::int64_t /*count*/,
                                const unsigned char* /*rows*/) {
    return outcome::failure("this output stores no encoded rows");
  }

  // What the output records of the run that made it (HDF5 root attributes, FITS header
  // keywords).
  virtual outcome describe(const std::string& name, double value) = 0;
  virtual outcome describe(const std::string& name, std::int64_t value) = 0;
  virtual outcome describe(const std::string& name, const std::string& value) = 0;
  // A list of numbers: an array attribute in HDF5, keywords NAME1, NAME2, ... in FITS.
  virtual outcome describe(const std::string& name, const std::vector<double>& values) = 0;

  // Finishes the file; nothing may be written after.
  virtual outcome close() = 0;
};

#endif
