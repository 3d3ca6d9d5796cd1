#ifndef FENTRA_CATALOGUE_JOB_OUTCOME_H
#define FENTRA_CATALOGUE_JOB_OUTCOME_H

#include <mpi.h>

#include <string>

// What a step of the tool came to, and the exit status it stands for. Failures travel as
// values, so that every rank can agree on the first one before anyone stops.
struct outcome {
  static constexpr int success_status = 0;
  static constexpr int failure_status = 1;  // missing file or column, wrong type, I/O error
  static constexpr int usage_status = 2;    // unknown option or quantity, bad number

  int status = success_status;
  std::string message;  // one line, without the program's name

  bool ok() const { return status == success_status; }

  static outcome success() { return {}; }
  static outcome failure(std::string text) { return {failure_status, std::move(text)}; }
  static outcome usage(std::string text) { return {usage_status, std::move(text)}; }
};

// The first failure over the ranks of comm (lowest rank wins), on every rank; success when
// no rank failed. Collective.
outcome agree(const outcome& local, MPI_Comm comm);

// The same outcome on every rank, taken from `root`. Collective.
outcome broadcast(const outcome& from_root, int root, MPI_Comm comm);

// Writes the message of a failed outcome as one line on standard error, in one write:
// "PROGRAM: message", with "; see --help" for usage errors.
void report_failure(const outcome& failed, const char* program = "fentra-catalogue");

#endif
