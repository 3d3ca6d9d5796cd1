#ifndef FENTRA_TESTS_INPUT_LAYOUTS_H
#define FENTRA_TESTS_INPUT_LAYOUTS_H

// Inputs laid out in ways an operation's result is not (other communicators, extra slabs,
// more dimensions), and bitwise comparison of what comes back.
#include <gtest/gtest.h>
#include <mpi.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "framework/attribute/attribute.h"
#include "tests/support/bits.h"
#include "tests/support/test_support.h"

namespace fentra_test {

inline void expect_same_bits(const std::vector<double>& got, const std::vector<double>& want,
                             const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  int wrong = 0, first = -1;
  for (std::size_t i = 0; i < got.size(); ++i)
    if (!same_bits(got[i], want[i]) && wrong++ == 0) first = static_cast<int>(i);
  EXPECT_EQ(wrong, 0) << what << ": first differing element " << first << " of " << got.size()
                      << (first >= 0 ? ": " + std::to_string(got[first]) + " instead of " +
                                           std::to_string(want[first])
                                     : std::string());
}

// A communicator over the same ranks as MPI_COMM_WORLD, in reverse order, or duplicated.
struct communicator {
  MPI_Comm comm = MPI_COMM_NULL;
  explicit communicator(bool reversed) {
    if (reversed)
      MPI_Comm_split(MPI_COMM_WORLD, 0, fentra_test::size() - 1 - fentra_test::rank(), &comm);
    else
      MPI_Comm_dup(MPI_COMM_WORLD, &comm);
  }
  ~communicator() { MPI_Comm_free(&comm); }
};

// An attribute of `values` laid out by dims, comm and extra slabs; every rank writes the
// elements it stores (extra slabs get values no redshift of the data has).
template <class T>
Attribute laid_out(const std::vector<double>& values, std::vector<int> dims, MPI_Comm comm,
                   int extra) {
  da<T> array;
  array.da_create(dims, comm, extra);
  const index_range mine = array.da_layout().elements_of(array.da_rank);
  for (int g = mine.first; g <= mine.last; ++g)
    array.da_data[g - mine.first] =
        static_cast<T>(g < static_cast<int>(values.size()) ? values[g] : 1e6);
  Attribute a;
  a.data = new Attribute_Array(std::move(array));
  a.type = find_type(T{});
  a.name = "z";
  MPI_Barrier(MPI_COMM_WORLD);
  return a;
}

}  // namespace fentra_test

#endif
