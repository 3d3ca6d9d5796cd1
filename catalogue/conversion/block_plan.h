#ifndef FENTRA_CATALOGUE_CONVERSION_BLOCK_PLAN_H
#define FENTRA_CATALOGUE_CONVERSION_BLOCK_PLAN_H

#include <cstdint>

// A half-open range of rows [first, first + count).
struct row_range {
  std::int64_t first;
  std::int64_t count;
  std::int64_t end() const { return first + count; }
};

// How the rows of a column are split over the ranks and streamed through blocks. Rank r
// holds one contiguous range (the first total % ranks ranks one row more), in rank order,
// and converts it in blocks of at most block_rows rows. Every rank takes the same number of
// steps, so the ranks' agreements after each step pair up; a rank whose rows run out takes
// empty blocks. Row counts are 64-bit; a block is never longer than block_rows.
class block_plan {
 public:
  block_plan(std::int64_t total_rows, int ranks, std::int64_t block_rows);

  std::int64_t total_rows() const { return total_; }
  int ranks() const { return ranks_; }
  std::int64_t block_rows() const { return block_rows_; }

  // The rows rank `rank` holds.
  row_range rows_of(int rank) const;

  // Steps every rank takes: enough for the rank with the most rows.
  std::int64_t steps() const { return steps_; }

  // The block rank `rank` converts at step `step` (empty past its last row).
  row_range block_of(int rank, std::int64_t step) const;

  // Rows of all ranks converted once steps 0 .. step - 1 are done.
  std::int64_t rows_done_after(std::int64_t steps_done) const;

 private:
  std::int64_t total_;
  int ranks_;
  std::int64_t block_rows_;
  std::int64_t steps_;
};

#endif
