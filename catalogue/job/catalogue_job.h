#ifndef FENTRA_CATALOGUE_JOB_CATALOGUE_JOB_H
#define FENTRA_CATALOGUE_JOB_CATALOGUE_JOB_H

#include <mpi.h>

#include <cstdint>

#include "catalogue/job/options.h"
#include "catalogue/job/outcome.h"

struct job_summary {
  std::int64_t rows = 0;
  std::int64_t invalid_redshifts = 0;
  std::int64_t invalid_positions = 0;  // rows with RA or Dec out of range (--positions)
  double seconds = 0.0;
};

// One run of the tool over comm: reads the column in blocks, converts each block and writes
// the output under its temporary name, then renames it. Collective; the outcome and the
// summary are the same on every rank.
outcome run_catalogue_job(const catalogue_options& options, MPI_Comm comm, job_summary& summary);

#endif
