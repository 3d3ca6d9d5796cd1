// Element counts that do not fit the 32-bit contract: the shape check at and around
// 2^31 - 1 (pure, so that the shapes just below the limit are never allocated), arrays whose
// creation is turned away (one line, nothing allocated, an array that holds nothing), every
// later operation on such an array, the slab table at the limit, and cross-section types
// with negative or overflowing entries.
#include <gtest/gtest.h>
#include <mpi.h>

#include <climits>
#include <string>
#include <vector>

#include "framework/array/da.h"
#include "framework/array/element_count.h"
#include "framework/array/mpi_type_trait.h"
#include "tests/support/messages.h"
#include "tests/support/test_support.h"

namespace {

using fentra_test::stderr_capture;

constexpr int max_int = INT_MAX;  // 2147483647

struct shape_case {
  std::vector<int> dims;
  int extra;
  std::string problem;  // empty: the shape is accepted
};

// Products just below, at and just above 2^31 - 1, with and without extra slabs.
const std::vector<shape_case>& shape_cases() {
  static const std::vector<shape_case> cases = {
      {{max_int}, 0, ""},
      {{46340, 46340}, 0, ""},                // 2147395600
      {{65535, 32768}, 0, ""},                // 2147450880
      {{1, max_int}, 0, ""},
      {{2, 1073741823}, 0, ""},               // 2147483646
      {{1, 1}, max_int - 1, ""},              // slabs end at 2^31 - 1
      {{0}, max_int, ""},                     // slabs of a first dimension 0 hold nothing
      {{0, max_int}, 1, ""},
      {{65536, 65536, 0}, 0, ""},             // 0 elements, though the leading product is 2^32
      {{7, 0, 65536, 65536}, 3, ""},
      {{65536, 65536}, 0, "element count 4294967296 of (65536, 65536) exceeds 2147483647"},
      {{46341, 46341}, 0, "element count 2147488281 of (46341, 46341) exceeds 2147483647"},
      {{65536, 32768}, 0, "element count 2147483648 of (65536, 32768) exceeds 2147483647"},
      {{2, 1073741824}, 0, "element count 2147483648 of (2, 1073741824) exceeds 2147483647"},
      {{0, 65536, 32768}, 0,
       "element count per slab 2147483648 of (0, 65536, 32768) exceeds 2147483647"},
      {{max_int, max_int, max_int, max_int, max_int}, 0,
       "element count per slab more than 9223372036854775807 of (2147483647, 2147483647, "
       "2147483647, 2147483647, 2147483647) exceeds 2147483647"},
      {{1, 1}, max_int, "slab count 2147483648 of (1, 1) with 2147483647 extra slabs exceeds 2147483647"},
      {{max_int}, 1, "slab count 2147483648 of (2147483647) with 1 extra slabs exceeds 2147483647"},
      {{2, 1073741823}, 1,
       "element count 3221225469 of (2, 1073741823) with 1 extra slabs exceeds 2147483647"},
      {{-1}, 0, "dimension -1 of (-1) is negative"},
      {{3, -2}, 0, "dimension -2 of (3, -2) is negative"},
      {{0, -5}, 0, "dimension -5 of (0, -5) is negative"},
      {{INT_MIN, 2}, 0, "dimension -2147483648 of (-2147483648, 2) is negative"},
      {{4}, -1, "extra slab count -1 is negative"},
      {{4, 2}, INT_MIN, "extra slab count -2147483648 is negative"},
  };
  return cases;
}

std::string describe(const shape_case& c) {
  std::string text = "dims (";
  for (std::size_t i = 0; i < c.dims.size(); ++i) text += (i ? ", " : "") + std::to_string(c.dims[i]);
  return text + ") extra " + std::to_string(c.extra);
}

TEST(ElementCount, ShapesAroundTheLimit) {
  for (const shape_case& c : shape_cases()) {
    SCOPED_TRACE(describe(c));
    EXPECT_EQ(array_shape_problem(c.dims, c.extra), c.problem);
  }
}

TEST(ElementCount, AcceptedCountsAreExact) {
  EXPECT_EQ(accepted_element_count({max_int}), max_int);
  EXPECT_EQ(accepted_element_count({46340, 46340}), 2147395600);
  EXPECT_EQ(accepted_element_count({65536, 65536, 0}), 0);
  EXPECT_EQ(accepted_element_count({3, 5, 7}), 105);
}

// The slab table and the ranges of the view stay inside int at the largest accepted shapes.
TEST(ElementCount, SlabTableAtTheLimit) {
  struct limit_case {
    int d0, n, extra, per_slab;
  };
  for (const limit_case& c : {limit_case{max_int, 7, 0, 1}, limit_case{max_int - 5, 4, 5, 1},
                              limit_case{1073741823, 3, 0, 2}, limit_case{1, 2, max_int - 1, 1}}) {
    SCOPED_TRACE("d0=" + std::to_string(c.d0) + " n=" + std::to_string(c.n));
    ASSERT_EQ(array_shape_problem({c.d0, c.per_slab}, c.extra), "");
    std::vector<int> table(c.n, -1);
    slab_distribution::fill_last_slab_table(c.d0, c.n, c.extra, table.data());
    EXPECT_EQ(static_cast<long long>(table.back()), static_cast<long long>(c.d0) + c.extra - 1);
    for (int k = 1; k < c.n; ++k) EXPECT_LE(table[k - 1], table[k]);
    const slab_distribution view(table.data(), c.n, c.per_slab);
    EXPECT_EQ(static_cast<long long>(view.element_end()),
              (static_cast<long long>(c.d0) + c.extra) * c.per_slab);
    EXPECT_GE(view.elements_of(c.n - 1).first, 0);
    EXPECT_EQ(view.element_owner(view.element_end() - 1), c.n - 1);
  }
}

// ---- Creation turned away ----

template <class T>
void expect_holds_nothing(const da<T>& a) {
  EXPECT_EQ(a.da_size(), 0);
  EXPECT_EQ(a.da_get_dimensions(), std::vector<int>{0});
  EXPECT_EQ(a.da_n_dims, 1);
  EXPECT_EQ(a.da_extra_slabs, 0);
  EXPECT_EQ(a.da_local_slabs, 0);
  EXPECT_EQ(a.da_local_count(), 0);
  EXPECT_EQ(a.da_stored_count(), 0);
  EXPECT_EQ(fentra_test::window_bytes(a), 0) << "nothing allocated";
  for (int k = 0; k < fentra_test::size(); ++k) {
    EXPECT_EQ(a.da_distribution(k), (std::vector<int>{0, -1})) << "rank " << k;
    EXPECT_EQ(a.da_distribution_index(k), (std::vector<int>{0, -1})) << "rank " << k;
  }
}

// Shapes the check turns away, including the ones that abort inside MPI_Alloc_mem or read
// past the storage when they are not checked.
TEST(ElementCount, RejectedCreationReportsOnceAndHoldsNothing) {
  const int n = fentra_test::size();
  const mpi_counter::snapshot before;
  for (const shape_case& c : shape_cases()) {
    if (c.problem.empty()) continue;
    SCOPED_TRACE(describe(c));
    da<double> a;
    stderr_capture err;
    EXPECT_EQ(a.da_create(c.dims, MPI_COMM_WORLD, c.extra), -1);
    EXPECT_EQ(err.lines(), std::vector<std::string>{"ERROR in da_create:" + c.problem +
                                                    "; the array holds no elements"});
    expect_holds_nothing(a);
  }
  {
    // Negative extra slabs on an otherwise fine shape: the case that read past the storage.
    da<Vector3> v;
    stderr_capture err;
    v.da_create({2 * n + 1, 3}, MPI_COMM_WORLD, -2);
    EXPECT_EQ(err.lines().size(), 1u) << err.text();
    expect_holds_nothing(v);
  }
  {
    da<int> internal;
    internal.da_free();
    stderr_capture err;
    internal.da_internal_create({-4, 2}, MPI_COMM_WORLD, 0);
    EXPECT_EQ(err.lines(), std::vector<std::string>{
                               "ERROR in da_internal_create:dimension -4 of (-4, 2) is negative; "
                               "the array holds no elements"});
    EXPECT_EQ(internal.da_get_dimensions(), std::vector<int>{0});
    EXPECT_EQ(internal.da_local_count(), 0);
  }
  fentra_test::expect_nothing_left(before);
}

// Shapes at the limit that hold nothing are accepted and allocate nothing.
TEST(ElementCount, AcceptedShapesThatHoldNothing) {
  const mpi_counter::snapshot before;
  for (const shape_case& c : {shape_case{{0, max_int}, 1, ""}, shape_case{{0}, max_int, ""},
                              shape_case{{65536, 65536, 0}, 0, ""}}) {
    SCOPED_TRACE(describe(c));
    da<char> a;
    stderr_capture err;
    a.da_create(c.dims, MPI_COMM_WORLD, c.extra);
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(a.da_get_dimensions(), c.dims);
    EXPECT_EQ(a.da_size(), 0);
    EXPECT_EQ(fentra_test::window_bytes(a), 0);
  }
  fentra_test::expect_nothing_left(before);
}

// Everything that can be done with an array whose creation was turned away is safe: copies,
// assignments both ways, both sums in both positions, transfers, fill and release.
TEST(ElementCount, EveryOperationOnARejectedArrayIsSafe) {
  const int n = fentra_test::size();
  const mpi_counter::snapshot before;
  {
    da<double> bad;
    {
      stderr_capture quiet;
      bad.da_create({-3}, MPI_COMM_WORLD, 0);
    }
    da<double> good;
    good.da_create({n + 2}, MPI_COMM_WORLD, 0);
    for (int i = 0; i < good.da_local_count(); ++i) good.da_set(i, 1.5);

    stderr_capture err;
    da<double> copy(bad);  // a copy of dimensions (0) is the one-element placeholder
    EXPECT_EQ(copy.da_get_dimensions(), std::vector<int>{0});
    EXPECT_EQ(copy.da_size(), 0);
    EXPECT_EQ(copy.da_local_count(), 0);
    da<double> assigned;
    assigned = bad;
    EXPECT_EQ(assigned.da_get_dimensions(), std::vector<int>{0});
    EXPECT_EQ(assigned.da_size(), 0);
    EXPECT_EQ(err.text(), "");

    const da<double> with_number = bad + 2.0;
    EXPECT_EQ(with_number.da_size(), 0);
    const da<double> with_self = bad + bad;
    EXPECT_EQ(with_self.da_size(), 0);
    EXPECT_EQ(err.text(), "") << "equal dimensions (0): nothing to add, nothing to say";
    const da<double> first_bad = bad + good;
    EXPECT_EQ(first_bad.da_size(), 0);
    const da<double> second_bad = good + bad;
    EXPECT_EQ(second_bad.da_get_dimensions(), std::vector<int>{n + 2});
    for (int i = 0; i < second_bad.da_local_count(); ++i)
      EXPECT_EQ(second_bad.da_get_access(i), 0.0) << "local element " << i;
    const std::vector<std::string> twice(2, fentra_test::messages::different_dimensions);
    EXPECT_EQ(err.lines(), twice);

    stderr_capture transfers;
    double buffer[2] = {7.0, 8.0};
    EXPECT_EQ(bad.da_get(0, 0, buffer), -1);
    EXPECT_EQ(bad.da_put(0, 1, buffer), -1);
    EXPECT_EQ(bad.da_put(std::vector<int>{0}, std::vector<int>{0}, buffer), -1);
    EXPECT_EQ(bad.da_fill(4.0), -1);
    EXPECT_EQ(buffer[0], 7.0);
    EXPECT_EQ(bad.da_get_access(0), 0.0);
    bad.da_set(0, 1.0);
    EXPECT_EQ(transfers.lines().size(), 5u) << transfers.text();  // fill reports nothing

    good = bad;  // re-created as an array of dimensions (0)
    EXPECT_EQ(good.da_size(), 0);
    bad.da_free();
    bad.da_free();  // a second release does nothing
  }
  fentra_test::expect_nothing_left(before);
}

// ---- Cross-section types ----

TEST(ElementCount, CrossSectionTypesRejectNegativeAndOverflowingEntries) {
  struct type_case {
    std::vector<int> counts;
    std::vector<int> extents;
    std::string problem;
  };
  const std::vector<type_case> cases = {
      {{-1}, {4}, "negative count -1 or extent 4 in dimension 0"},
      {{2, 1}, {3, -3}, "negative count 1 or extent -3 in dimension 1"},
      {{1, 1, 1, 1}, {max_int, max_int, max_int, max_int},
       "size of the first 2 dimensions in bytes overflows MPI_Aint"},
      {{max_int, max_int, max_int}, {1, 1, 1},
       "size of the first 2 dimensions in bytes overflows MPI_Aint"},
  };
  const mpi_counter::snapshot before;
  for (const type_case& c : cases) {
    SCOPED_TRACE(c.problem);
    mpi_type_trait<non_c_d_md<double>> trait;
    stderr_capture err;
    MPI_Datatype type = trait.get(c.counts, c.extents);
    EXPECT_EQ(err.lines(), std::vector<std::string>{"ERROR in mpi_type_trait:" + c.problem +
                                                    "; the type selects nothing"});
    ASSERT_NE(type, MPI_DATATYPE_NULL);
    int size = -1;
    MPI_Type_size(type, &size);
    EXPECT_EQ(size, 0);
    MPI_Type_free(&type);
  }
  {
    // The largest ordinary cross-section is still built.
    mpi_type_trait<non_c_d_md<char>> trait;
    stderr_capture err;
    MPI_Datatype type = trait.get({1, 1}, {max_int, 4});
    EXPECT_EQ(err.text(), "");
    MPI_Aint lb = 0, extent = 0;
    MPI_Type_get_extent(type, &lb, &extent);
    EXPECT_EQ(extent, 4 * static_cast<MPI_Aint>(max_int));
    MPI_Type_free(&type);
  }
  fentra_test::expect_nothing_left(before);
}

}  // namespace
