#include "catalogue/progress.h"

#include <mpi.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr double redraw_interval = 0.25;  // seconds between redraws

void write_stderr(const std::string& text) {
  const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
  (void)written;
}

}  // namespace

progress_display::progress_display(bool active)
    : drawing_(active && ::isatty(STDERR_FILENO) == 1), start_(MPI_Wtime()),
      last_draw_(start_) {}

double progress_display::seconds() const { return MPI_Wtime() - start_; }

void progress_display::update(std::int64_t rows_done) {
  if (!drawing_) return;
  const double now = MPI_Wtime();
  if (now - last_draw_ < redraw_interval && rows_done < total_) return;
  last_draw_ = now;
  const double elapsed = now - start_;
  const double rate = elapsed > 0.0 ? rows_done / elapsed : 0.0;
  const double left = rate > 0.0 ? (total_ - rows_done) / rate : 0.0;
  char line[160];
  std::snprintf(line, sizeof(line), "\rfentra-catalogue: %lld of %lld rows, %.3g rows/s, %.0f s left\033[K",
                static_cast<long long>(rows_done), static_cast<long long>(total_), rate, left);
  write_stderr(line);
  drawn_ = true;
}

void progress_display::clear() {
  if (!drawn_) return;
  write_stderr("\r\033[K");
  drawn_ = false;
}

std::string summary_line(std::int64_t rows, int ranks, double seconds, std::int64_t invalid) {
  char line[200];
  std::snprintf(line, sizeof(line),
                "fentra-catalogue: %lld rows, %d ranks, %.3f s, %.4g rows/s, %lld invalid redshifts\n",
                static_cast<long long>(rows), ranks, seconds, seconds > 0.0 ? rows / seconds : 0.0,
                static_cast<long long>(invalid));
  return line;
}
