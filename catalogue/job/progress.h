#ifndef FENTRA_CATALOGUE_JOB_PROGRESS_H
#define FENTRA_CATALOGUE_JOB_PROGRESS_H

#include <cstdint>
#include <string>

// Progress of a run on rank 0: a line redrawn in place on standard error while that is a
// terminal (rows done, rows/s, time left), at most a few times a second, and the summary.
class progress_display {
 public:
  // active: this process draws (rank 0, not --quiet); the display also needs a terminal.
  // The clock starts here.
  explicit progress_display(bool active);

  // The row count of the whole job, once known.
  void set_total_rows(std::int64_t rows) { total_ = rows; }

  void update(std::int64_t rows_done);

  // Removes the progress line, before the summary or a failure is written.
  void clear();

  double seconds() const;

 private:
  bool drawing_;
  std::int64_t total_ = 0;
  double start_;
  double last_draw_;
  bool drawn_ = false;
};

// "fentra-catalogue: ROWS rows, RANKS ranks, S s, R rows/s, N invalid redshifts"
std::string summary_line(std::int64_t rows, int ranks, double seconds, std::int64_t invalid);

#endif
