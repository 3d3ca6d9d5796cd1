#ifndef FENTRA_CATALOGUE_OUTPUT_FILE_RESERVATION_H
#define FENTRA_CATALOGUE_OUTPUT_FILE_RESERVATION_H

#include <cstdint>

// Allocates the file system's blocks for bytes [offset, offset + length) of the open file
// fd without changing its size, so that later writes there cannot run out of room. 0 on
// success and where the file system has no such call (its writes may still fail), else
// the errno.
int reserve_file_range(int fd, std::int64_t offset, std::int64_t length);

#endif
