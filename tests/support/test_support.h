#ifndef FENTRA_TESTS_TEST_SUPPORT_H
#define FENTRA_TESTS_TEST_SUPPORT_H

// Small helpers shared by the MPI tests.
#include <gtest/gtest.h>
#include <mpi.h>

#include <iostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/array/element_types.h"
#include "mpi_handle_counter.h"

namespace fentra_test {

inline int rank() {
  int r = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &r);
  return r;
}

inline int size() {
  int s = 0;
  MPI_Comm_size(MPI_COMM_WORLD, &s);
  return s;
}

// Captures what the library writes to std::cerr while it lives.
class stderr_capture {
 public:
  stderr_capture() : previous_(std::cerr.rdbuf(buffer_.rdbuf())) {}
  ~stderr_capture() { std::cerr.rdbuf(previous_); }
  stderr_capture(const stderr_capture&) = delete;
  stderr_capture& operator=(const stderr_capture&) = delete;

  std::string text() const { return buffer_.str(); }
  // The captured text split into lines (without their line ends).
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(buffer_.str());
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

 private:
  std::ostringstream buffer_;
  std::streambuf* previous_;
};

// Size in bytes of the window of this rank's storage, or -1 when MPI does not say.
template <class Array>
int window_bytes(const Array& a) {
  MPI_Aint* size = nullptr;
  int flag = 0;
  MPI_Win_get_attr(a.da_win, MPI_WIN_SIZE, &size, &flag);
  return flag ? static_cast<int>(*size) : -1;
}

// Fails the current test on this rank if windows, derived datatypes or blocks of MPI
// memory were added since the snapshot was taken.
inline void expect_nothing_left(const mpi_counter::snapshot& before, const char* what = "") {
  EXPECT_EQ(before.windows_added(), 0) << "windows left behind " << what;
  EXPECT_EQ(before.datatypes_added(), 0) << "datatypes left behind " << what;
  EXPECT_EQ(before.memory_blocks_added(), 0) << "MPI memory left behind " << what;
}

}  // namespace fentra_test

inline bool operator==(const Vector2& a, const Vector2& b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const Vector3& a, const Vector3& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator==(const fftw_complex& a, const fftw_complex& b) {
  return a.re == b.re && a.im == b.im;
}
inline std::ostream& operator<<(std::ostream& o, const Vector2& v) {
  return o << "(" << v.x << ", " << v.y << ")";
}
inline std::ostream& operator<<(std::ostream& o, const Vector3& v) {
  return o << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline std::ostream& operator<<(std::ostream& o, const fftw_complex& c) {
  return o << "(" << c.re << " + " << c.im << "i)";
}

#endif
