// Block distribution of the first dimension over the ranks: the slab_distribution rule and
// view with an explicit rank count, and the layout members of real da<T> arrays.
#include <gtest/gtest.h>
#include <mpi.h>

#include <climits>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "framework/array/da.h"
#include "host/fentra_comm.h"
#include "tests/support/block_rule.h"
#include "tests/support/test_support.h"

namespace {

using fentra_test::block_rule;

std::vector<int> table_of(int d0, int n, int extra) {
  std::vector<int> table(n, INT_MIN);
  slab_distribution::fill_last_slab_table(d0, n, extra, table.data());
  return table;
}

std::string describe(int d0, int n, int extra) {
  return "d0=" + std::to_string(d0) + " n=" + std::to_string(n) + " extra=" + std::to_string(extra);
}

// The documented examples, independent of the run's rank count.
TEST(SlabDistribution, DocumentedTablesAndCounts) {
  struct example {
    int d0, n, extra;
    std::vector<int> table;
    std::vector<int> counts;
  };
  const std::vector<example> examples = {
      {10, 4, 0, {2, 5, 7, 9}, {3, 3, 2, 2}},
      {10, 4, 1, {2, 5, 7, 10}, {3, 3, 2, 2}},
      {2, 4, 0, {0, 1, 1, 1}, {1, 1, 0, 0}},
      {5, 1, 0, {4}, {5}},
      {5, 1, 3, {7}, {5}},  // one rank holds slabs 0 .. d0 - 1 + extra
  };
  for (const example& x : examples) {
    SCOPED_TRACE(describe(x.d0, x.n, x.extra));
    EXPECT_EQ(table_of(x.d0, x.n, x.extra), x.table);
    for (int k = 0; k < x.n; ++k)
      EXPECT_EQ(slab_distribution::local_slabs(x.d0, x.n, k), x.counts[k]) << "rank " << k;
  }
}

TEST(SlabDistribution, DocumentedRanges) {
  // d0 = 2 on 4 ranks, 4 elements per slab: ranks 2 and 3 hold nothing.
  const std::vector<int> small = table_of(2, 4, 0);
  const slab_distribution two(small.data(), 4, 4);
  const std::vector<std::vector<int>> slabs = {{0, 0}, {1, 1}, {2, 1}, {2, 1}};
  const std::vector<std::vector<int>> elements = {{0, 3}, {4, 7}, {8, 7}, {8, 7}};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE("rank " + std::to_string(k));
    const index_range s = two.slabs_of(k);
    const index_range e = two.elements_of(k);
    EXPECT_EQ((std::vector<int>{s.first, s.last}), slabs[k]);
    EXPECT_EQ((std::vector<int>{e.first, e.last}), elements[k]);
    EXPECT_EQ(s.empty(), k >= 2);
    EXPECT_EQ(e.count(), k >= 2 ? 0 : 4);
  }

  // Dimensions (10, 4) on 4 ranks: rank 1 holds slabs 3 to 5, elements 12 to 23.
  const std::vector<int> ten = table_of(10, 4, 0);
  const slab_distribution wide(ten.data(), 4, 4);
  EXPECT_EQ(wide.slabs_of(1).first, 3);
  EXPECT_EQ(wide.slabs_of(1).last, 5);
  EXPECT_EQ(wide.elements_of(1).first, 12);
  EXPECT_EQ(wide.elements_of(1).last, 23);
  EXPECT_EQ(wide.elements_of(0).first, 0);
  EXPECT_EQ(wide.element_end(), 40);
}

// The rule and the view against the model for many shapes, including more ranks than slabs,
// a first dimension of 0, no elements per slab and extra slabs.
TEST(SlabDistribution, InvariantsOverManyShapes) {
  for (int n = 1; n <= 9; ++n)
    for (int d0 = 0; d0 <= 23; ++d0)
      for (int extra = 0; extra <= 2; ++extra)
        for (int per_slab : {0, 1, 3}) {
          SCOPED_TRACE(describe(d0, n, extra) + " per_slab=" + std::to_string(per_slab));
          const block_rule model({d0}, n, extra);
          const std::vector<int> table = table_of(d0, n, extra);
          EXPECT_EQ(table, model.last_slabs());
          EXPECT_EQ(table.back(), d0 - 1 + extra);

          const slab_distribution view(table.data(), n, per_slab);
          EXPECT_EQ(view.n_ranks(), n);
          EXPECT_EQ(view.elements_per_slab(), per_slab);
          int total = 0;
          int expected_first = 0;
          for (int k = 0; k < n; ++k) {
            const int local = slab_distribution::local_slabs(d0, n, k);
            EXPECT_EQ(local, model.share(k)) << "rank " << k;
            EXPECT_LE(model.share(0) - local, 1);
            if (k > 0) {
              EXPECT_LE(table[k - 1], table[k]);
            }
            const index_range s = view.slabs_of(k);
            EXPECT_EQ(s.first, expected_first) << "rank " << k;  // contiguous, ascending
            EXPECT_EQ(s.count(), local + (k == n - 1 ? extra : 0)) << "rank " << k;
            const index_range e = view.elements_of(k);
            EXPECT_EQ(e.first, per_slab * s.first) << "rank " << k;
            EXPECT_EQ(e.count(), per_slab * s.count()) << "rank " << k;
            expected_first = s.last + 1;
            total += s.count();
          }
          EXPECT_EQ(total, d0 + extra);  // every slab exactly once
          EXPECT_EQ(view.element_end(), per_slab * (d0 + extra));

          // Every held slab and element is owned by the rank whose range contains it.
          for (int slab = 0; slab < d0 + extra; ++slab) {
            const int owner = view.slab_owner(slab);
            EXPECT_GE(slab, view.slabs_of(owner).first) << "slab " << slab;
            EXPECT_LE(slab, view.slabs_of(owner).last) << "slab " << slab;
          }
          for (int g = 0; g < view.element_end(); ++g) {
            const int owner = view.element_owner(g);
            EXPECT_GE(g, view.elements_of(owner).first) << "element " << g;
            EXPECT_LE(g, view.elements_of(owner).last) << "element " << g;
          }
        }
}

// Ranks outside 0 .. n-1 hold nothing, and the view reads nothing outside the table: the
// table sits between guard entries that would show up in any answer that read them.
TEST(SlabDistribution, RanksOutsideTheCommunicatorHoldNothing) {
  for (int n : {1, 2, 4, 7}) {
    for (int d0 : {0, 2, 10}) {
      SCOPED_TRACE(describe(d0, n, 1));
      std::vector<int> guarded(n + 4, 1000000);
      slab_distribution::fill_last_slab_table(d0, n, 1, guarded.data() + 2);
      const slab_distribution view(guarded.data() + 2, n, 3);
      const int end = d0 + 1;
      for (int rank : {-1, -2, INT_MIN}) {
        EXPECT_EQ(view.slabs_of(rank).first, 0) << "rank " << rank;
        EXPECT_EQ(view.slabs_of(rank).last, -1) << "rank " << rank;
        EXPECT_EQ(view.elements_of(rank).first, 0) << "rank " << rank;
        EXPECT_EQ(view.elements_of(rank).last, -1) << "rank " << rank;
      }
      for (int rank : {n, n + 1, INT_MAX}) {
        EXPECT_EQ(view.slabs_of(rank).first, end) << "rank " << rank;
        EXPECT_EQ(view.slabs_of(rank).last, end - 1) << "rank " << rank;
        EXPECT_EQ(view.elements_of(rank).first, 3 * end) << "rank " << rank;
        EXPECT_EQ(view.elements_of(rank).last, 3 * end - 1) << "rank " << rank;
      }
    }
  }
}

// ---- Real arrays on MPI_COMM_WORLD at the run's rank count ----

using fentra_test::window_bytes;

template <class T>
int window_disp_unit(const da<T>& a) {
  int* unit = nullptr;
  int flag = 0;
  MPI_Win_get_attr(a.da_win, MPI_WIN_DISP_UNIT, &unit, &flag);
  return flag ? *unit : -1;
}

template <class T>
void check_created_layout(const std::vector<int>& dims, int extra) {
  const int n = fentra_test::size();
  const int me = fentra_test::rank();
  SCOPED_TRACE(std::string("sizeof(T)=") + std::to_string(sizeof(T)) + " dims[0]=" +
               std::to_string(dims[0]) + " n_dims=" + std::to_string(dims.size()) +
               " extra=" + std::to_string(extra));
  const int total = std::accumulate(dims.begin(), dims.end(), 1, std::multiplies<int>());
  const block_rule model(dims, n, extra);
  const int per_slab = model.per_slab();

  da<T> a;
  a.da_create(dims, MPI_COMM_WORLD, extra);
  EXPECT_EQ(a.da_total_size, total);
  EXPECT_EQ(a.da_size(), total);
  EXPECT_EQ(a.da_local_slabs, model.share(me));
  EXPECT_EQ(a.da_n_dims, static_cast<int>(dims.size()));
  EXPECT_EQ(a.da_n_ranks, n);
  EXPECT_EQ(a.da_element_size, static_cast<int>(sizeof(T)));
  EXPECT_EQ(a.da_rank, me);
  EXPECT_EQ(a.da_extra_slabs, extra);
  EXPECT_EQ(a.da_reserved, 0);
  EXPECT_EQ(a.da_dims, dims);
  EXPECT_EQ(a.da_get_dimensions(), dims);
  EXPECT_TRUE(a.da_comm == MPI_COMM_WORLD);
  ASSERT_NE(a.da_last_slab, nullptr);  // same on every rank: all ranks take the same path
  EXPECT_EQ(std::vector<int>(a.da_last_slab, a.da_last_slab + n), model.last_slabs());

  // Storage: this rank's slabs, plus the extra ones on the last rank, one element per unit.
  const int stored_slabs = model.share(me) + (me == n - 1 ? extra : 0);
  EXPECT_EQ(window_bytes(a), stored_slabs * per_slab * static_cast<int>(sizeof(T)));
  EXPECT_EQ(window_disp_unit(a), static_cast<int>(sizeof(T)));

  for (int k = 0; k < n; ++k) {
    SCOPED_TRACE("rank " + std::to_string(k));
    int first = -99, last = -99;
    a.da_distribution(k, &first, &last);
    EXPECT_EQ(first, model.slabs(k).first);
    EXPECT_EQ(last, model.slabs(k).last);
    EXPECT_EQ(a.da_distribution(k), (std::vector<int>{model.slabs(k).first, model.slabs(k).last}));
    a.da_distribution_index(k, &first, &last);
    EXPECT_EQ(first, per_slab * model.slabs(k).first);
    EXPECT_EQ(last, per_slab * (model.slabs(k).last + 1) - 1);
    EXPECT_EQ(a.da_distribution_index(k), (std::vector<int>{first, last}));
  }
}

struct shape {
  std::vector<int> dims;
  int extra;
};

const std::vector<shape>& shapes() {
  static const std::vector<shape> all = {
      {{10}, 0}, {{10, 4}, 0}, {{2, 4}, 0},  // more ranks than slabs at 3, 4 and 7 ranks
      {{3, 2, 5}, 0}, {{1}, 2},  {{7, 3}, 1}, {{5, 0}, 0}, {{0}, 0}, {{0, 3}, 1},
  };
  return all;
}

// Every shape with an 8-byte, a 1-byte and a 24-byte element type, and the other types on
// one shape each.
TEST(DistributedArrayLayout, CreatedArraysMatchTheModel) {
  const mpi_counter::snapshot before;
  for (const shape& s : shapes()) {
    check_created_layout<double>(s.dims, s.extra);
    check_created_layout<char>(s.dims, s.extra);
    check_created_layout<Vector3>(s.dims, s.extra);
  }
  check_created_layout<float>({6, 2}, 1);
  check_created_layout<int>({9}, 0);
  check_created_layout<Vector2>({4, 3}, 0);
  check_created_layout<fftw_complex>({11}, 2);
  fentra_test::expect_nothing_left(before);
}

template <class T>
void check_placeholder(const da<T>& a, const std::vector<int>& dims) {
  const int n = fentra_test::size();
  EXPECT_EQ(a.da_size(), 0);
  EXPECT_EQ(a.da_total_size, 0);
  EXPECT_EQ(a.da_get_dimensions(), dims);
  EXPECT_EQ(a.da_n_dims, static_cast<int>(dims.size()));
  EXPECT_EQ(a.da_n_ranks, n);
  EXPECT_EQ(a.da_rank, fentra_test::rank());
  EXPECT_EQ(a.da_local_slabs, dims[0] / n);
  EXPECT_EQ(a.da_reserved, 0);
  EXPECT_EQ(a.da_element_size, static_cast<int>(sizeof(T)));
  ASSERT_NE(a.da_last_slab, nullptr);
  EXPECT_EQ(std::vector<int>(a.da_last_slab, a.da_last_slab + n), std::vector<int>(n, 0));
  EXPECT_EQ(window_bytes(a), static_cast<int>(sizeof(T)));  // exactly one element
  for (int k = 0; k < n; ++k) {
    SCOPED_TRACE("rank " + std::to_string(k));
    EXPECT_EQ(a.da_distribution(k), (std::vector<int>{k == 0 ? 0 : 1, 0}));
    EXPECT_EQ(a.da_distribution_index(k), (std::vector<int>{0, -1}));
  }
}

TEST(DistributedArrayLayout, PlaceholderState) {
  const mpi_counter::snapshot before;
  {
    SCOPED_TRACE("default constructed");
    da<double> a;
    check_placeholder(a, {0});
    EXPECT_TRUE(a.da_comm == FENTRA_COMM);
  }
  {
    // da_internal_create with a non-empty first dimension (on a released array, so that no
    // window is dropped): still no elements anywhere.
    SCOPED_TRACE("internally created (13, 2)");
    da<Vector2> a;
    a.da_free();
    a.da_internal_create({13, 2}, MPI_COMM_WORLD, 0);
    check_placeholder(a, {13, 2});
  }
  {
    SCOPED_TRACE("internally created (2)");  // fewer slabs than ranks from 3 ranks on
    da<int> a;
    a.da_free();
    a.da_internal_create({2}, MPI_COMM_WORLD, 0);
    check_placeholder(a, {2});
  }
  fentra_test::expect_nothing_left(before);
}

TEST(DistributedArrayLayout, RanksOutsideTheCommunicator) {
  const int n = fentra_test::size();
  da<double> a;
  a.da_create({2 * n + 1, 3}, MPI_COMM_WORLD, 2);
  const int end = 2 * n + 1 + 2;  // one past the last slab, extra slabs included
  for (int rank : {-1, -5}) {
    EXPECT_EQ(a.da_distribution(rank), (std::vector<int>{0, -1})) << "rank " << rank;
    EXPECT_EQ(a.da_distribution_index(rank), (std::vector<int>{0, -1})) << "rank " << rank;
  }
  for (int rank : {n, n + 3}) {
    EXPECT_EQ(a.da_distribution(rank), (std::vector<int>{end, end - 1})) << "rank " << rank;
    EXPECT_EQ(a.da_distribution_index(rank), (std::vector<int>{3 * end, 3 * end - 1}))
        << "rank " << rank;
  }
  da<double> placeholder;
  EXPECT_EQ(placeholder.da_distribution(n), (std::vector<int>{1, 0}));
  EXPECT_EQ(placeholder.da_distribution(-1), (std::vector<int>{0, -1}));
  EXPECT_EQ(placeholder.da_distribution_index(n), (std::vector<int>{0, -1}));
}

TEST(DistributedArrayLayout, GetDimensionsReturnsACopy) {
  da<float> a;
  a.da_create({4, 5, 6}, MPI_COMM_WORLD, 0);
  std::vector<int> dims = a.da_get_dimensions();
  dims[0] = 99;
  dims.push_back(7);
  EXPECT_EQ(a.da_dims, (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(a.da_get_dimensions(), (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(a.da_n_dims, 3);
  EXPECT_EQ(a.da_size(), 120);
}

}  // namespace
