#ifndef FENTRA_CATALOGUE_CONVERSION_BLOCK_BUFFERS_H
#define FENTRA_CATALOGUE_CONVERSION_BLOCK_BUFFERS_H

#include <cstdint>
#include <vector>

#include "catalogue/conversion/block_plan.h"

// One block of rows on its way through the tool: what was read, what was computed, and
// the counts of rows that gave NaN. Two of these alternate, so that one block is converted
// while the other is written and refilled.
struct block_buffers {
  row_range rows{0, 0};
  std::vector<double> redshifts;                 // read, or computed from positions
  std::vector<double> sky[2];                    // RA, Dec (degrees): read or computed
  std::vector<double> cartesian[3];              // x, y, z: computed or read
  std::vector<double> position_vector;           // x, y, z side by side, for one (N, 3) column
  std::vector<double> velocity[3];               // vx, vy, vz: read
  std::vector<double> line_of_sight;             // computed from them, km/s
  std::vector<double> observed;                  // the observed redshifts
  std::vector<std::vector<double>> values;       // one per quantity
  std::vector<std::vector<float>> narrow;        // float32 forms of the computed columns
  std::vector<std::vector<unsigned char>> copied;  // copied columns, in their own types
  std::vector<unsigned char> encoded;  // the rows as the output stores them, if it stores rows
  std::vector<int> invalid_rows;                 // rows with an invalid redshift
  std::int64_t invalid_positions = 0;            // rows with an invalid sky position

  // What each part of an in-memory conversion found, before they are merged.
  struct part_findings {
    std::vector<int> invalid_rows;
    std::int64_t invalid_positions = 0;
  };
  std::vector<part_findings> parts;

  int count() const { return static_cast<int>(rows.count); }  // blocks stay below INT_MAX
};

#endif
