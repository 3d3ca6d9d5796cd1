#ifndef FENTRA_CATALOGUE_OUTPUT_STAGED_OUTPUT_H
#define FENTRA_CATALOGUE_OUTPUT_STAGED_OUTPUT_H

#include <mpi.h>

#include <cstdint>
#include <string>

#include "catalogue/job/outcome.h"

// An output file that appears whole or not at all. It is written under a temporary name in
// the output's own folder (so that the final rename stays on one file system) and renamed
// to its name only by commit; a staged output destroyed without commit removes its
// temporary file. Rank 0 of comm does the file system work; every call is collective.
class staged_output {
 public:
  // Checks that output may be written (it does not exist, or overwrite is set; it is not
  // the file `protected_input`) and creates the empty temporary file.
  static outcome create(const std::string& output, bool overwrite,
                        const std::string& protected_input, MPI_Comm comm,
                        staged_output& staged);

  // Refuses an output that names a device, FIFO or socket (or a link to one), which no
  // option replaces; asked before the input is read. Collective.
  static outcome check_target(const std::string& output, MPI_Comm comm);

  staged_output() = default;
  staged_output(const staged_output&) = delete;
  staged_output& operator=(const staged_output&) = delete;
  ~staged_output() { discard(); }

  // The temporary file's name, the same on every rank.
  const std::string& temporary_path() const { return temporary_; }

  // The outcome of a step that wrote the temporary file, with the output's name where its
  // message names the temporary one: the temporary name means nothing to the caller.
  outcome as_output(outcome written) const;

  // Renames the temporary file to the output's name: atomically replacing an existing
  // output when overwrite is set, never replacing one otherwise. The writer must have
  // closed the file on every rank first.
  outcome commit();

  // Whether the output's file system has room for `bytes` more, by what it reports free
  // to this user; a failure naming both figures if not. Asked before any write, so that a
  // file system too small or too full fails the run at once, the same way on every rank,
  // instead of part way through a collective write.
  outcome check_room(std::int64_t bytes) const;

  // Frees the temporary file's space (truncates it to nothing) on rank 0, so that the
  // writer's closing flush after a failed write finds room. Collective.
  void release_space() const;

  // Removes the temporary file, if any is left.
  void discard();

 private:
  std::string output_;
  std::string temporary_;
  bool overwrite_ = false;
  MPI_Comm comm_ = MPI_COMM_NULL;
};

// From now on SIGINT, SIGTERM and SIGHUP remove a staged output's temporary file and end
// the process by SIGTERM (see staged_output.cpp for why not by the signal that came).
// Called once, early, so that an interrupt at any moment ends the same way.
void handle_interrupts();

// The folder part of a path ("." for a bare name).
std::string folder_of(const std::string& path);

#endif
