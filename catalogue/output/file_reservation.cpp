#include "catalogue/output/file_reservation.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int reserve_file_range(int fd, std::int64_t offset, std::int64_t length) {
  if (length <= 0) return 0;
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                  static_cast<off_t>(length)) == 0)
    return 0;
  return errno == EOPNOTSUPP || errno == ENOSYS ? 0 : errno;
}

namespace {

int reserve_ranges(const std::string& path, const std::vector<file_range>& ranges) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  if (fd < 0) return errno;
  int error = 0;
  for (std::size_t r = 0; error == 0 && r < ranges.size(); ++r)
    error = reserve_file_range(fd, ranges[r].offset, ranges[r].length);
  ::close(fd);
  return error;
}

}  // namespace

void room_reservation::start(const std::string& path, std::vector<file_range> ranges,
                             MPI_Comm comm, outcome before) {
  join();
  comm_ = comm;
  path_ = path;
  error_ = 0;
  before_ = before;
  int rank = 0;
  MPI_Comm_rank(comm, &rank);
  if (rank == 0 && before_.ok())
    worker_ = std::thread([this, ranges = std::move(ranges)] {
      error_ = reserve_ranges(path_, ranges);
    });
}

outcome room_reservation::finish() {
  join();
  outcome reserved = before_;
  if (reserved.ok() && error_ != 0)
    reserved = outcome::failure("cannot reserve room for the rows of " + path_ + ": " +
                                std::strerror(error_));
  return agree(reserved, comm_);
}

void room_reservation::join() {
  if (worker_.joinable()) worker_.join();
}
