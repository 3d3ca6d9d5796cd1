#ifndef FENTRA_CATALOGUE_OUTPUT_FILE_RESERVATION_H
#define FENTRA_CATALOGUE_OUTPUT_FILE_RESERVATION_H

#include <mpi.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/job/outcome.h"

// Allocates the file system's blocks for bytes [offset, offset + length) of the open file
// fd without changing its size, so that later writes there cannot run out of room. 0 on
// success and where the file system has no such call (its writes may still fail), else
// the errno.
int reserve_file_range(int fd, std::int64_t offset, std::int64_t length);

// Bytes [offset, offset + length) of a file.
struct file_range {
  std::int64_t offset;
  std::int64_t length;
};

// The room of a file's rows, reserved by rank 0 on a thread of its own while every rank
// goes on with work that writes nothing (sizing, reading and converting its first block).
// On a memory file system the reservation is most of a run's time, as it allocates every
// page; the file's writers wait for it in finish(), before their first row.
class room_reservation {
 public:
  room_reservation() = default;
  room_reservation(const room_reservation&) = delete;
  room_reservation& operator=(const room_reservation&) = delete;
  ~room_reservation() { join(); }

  // Starts reserving `ranges` of the file at path (on rank 0; the thread makes no MPI
  // call), unless `before` failed, whose outcome finish() then gives. Collective.
  void start(const std::string& path, std::vector<file_range> ranges, MPI_Comm comm,
             outcome before = outcome::success());
  // Waits for the reservation: "cannot reserve room for the rows of PATH: ..." if the file
  // system had no room, the same outcome on every rank. Collective.
  outcome finish();

 private:
  void join();

  MPI_Comm comm_ = MPI_COMM_NULL;
  std::string path_;
  std::thread worker_;
  int error_ = 0;  // the worker's errno, read after the join
  outcome before_ = outcome::success();
};

#endif
