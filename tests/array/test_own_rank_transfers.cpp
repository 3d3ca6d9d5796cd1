// The parts of transfers that address the calling rank's own storage: copied directly
// inside the lock epoch on the own window, without MPI_Get or MPI_Put, with the same
// effect as a one-sided transfer. Blocks with parts on the own rank and on others, da_fill
// in place, and window memory large enough for huge pages. Every step lets one rank write
// while the others wait in MPI_Barrier.
#include <gtest/gtest.h>
#include <mpi.h>

#include <random>
#include <string>
#include <vector>

#include "framework/array/da.h"
#include "tests/support/element_values.h"
#include "tests/support/test_support.h"

using fentra_test::rank;
using fentra_test::size;
using fentra_test::value_at;

namespace {

template <class T> class OwnRankTransfers : public ::testing::Test {
 protected:
  mpi_counter::snapshot before_;
  void TearDown() override { fentra_test::expect_nothing_left(before_); }
};

using element_types = ::testing::Types<double, float, char, Vector3, fftw_complex>;
TYPED_TEST_SUITE(OwnRankTransfers, element_types);

// This rank's global element range.
template <class T>
index_range mine(const da<T>& a) {
  return a.da_layout().elements_of(a.da_rank);
}

TYPED_TEST(OwnRankTransfers, OwnRangeMovesWithALockEpochAndNoTransfer) {
  using T = TypeParam;
  da<T> a;
  a.da_create({3 * size() + 2, 2}, MPI_COMM_WORLD, 1);  // uneven split, extra slab
  const index_range own = mine(a);
  std::vector<T> in(own.count()), out(own.count());
  for (int i = 0; i < own.count(); ++i) in[i] = value_at<T>(own.first + i);
  if (!own.empty()) {
    mpi_counter::snapshot calls;
    EXPECT_EQ(a.da_put(own.first, own.last, in.data()), 0);
    EXPECT_EQ(calls.calls_made(), 2) << "lock and unlock only";
  }
  MPI_Barrier(MPI_COMM_WORLD);
  for (int i = 0; i < own.count(); ++i) EXPECT_EQ(a.da_get_access(i), in[i]) << "local " << i;
  if (!own.empty()) {
    // Part of the own range, from its second element: the displacement is kept.
    mpi_counter::snapshot calls;
    EXPECT_EQ(a.da_get(own.first + 1, own.last, out.data()), own.count() > 1 ? 0 : -1);
    if (own.count() > 1) {
      EXPECT_EQ(calls.calls_made(), 2);
      for (int i = 1; i < own.count(); ++i) EXPECT_EQ(out[i - 1], in[i]) << "local " << i;
    }
  }
  MPI_Barrier(MPI_COMM_WORLD);
  // Each rank in turn reads the whole array: its own part directly, the others' by MPI_Get,
  // the buffer filled in rank order either way.
  const int end = a.da_layout().element_end();
  for (int reader = 0; reader < size(); ++reader) {
    if (rank() == reader) {
      std::vector<T> all(end);
      EXPECT_EQ(a.da_get(0, end - 1, all.data()), 0);
      for (int g = 0; g < end; ++g) EXPECT_EQ(all[g], value_at<T>(g)) << "element " << g;
    }
    MPI_Barrier(MPI_COMM_WORLD);
  }
}

TYPED_TEST(OwnRankTransfers, FillWritesTheOwnShareInPlaceAndKeepsTheExtraSlabs) {
  using T = TypeParam;
  da<T> a;
  a.da_create({2 * size() + 1, 3}, MPI_COMM_WORLD, 2);
  const int stored = a.da_stored_count();
  const int share = a.da_local_count();
  for (int i = 0; i < stored; ++i) a.da_set(i, value_at<T>(i));
  MPI_Barrier(MPI_COMM_WORLD);
  const T fill = value_at<T>(1000);
  {
    mpi_counter::snapshot calls;
    EXPECT_EQ(a.da_fill(fill), -1);
    EXPECT_EQ(calls.calls_made(), share > 0 ? 2 : 0) << "one epoch on the own window";
    EXPECT_EQ(calls.memory_blocks_added(), 0);
  }
  MPI_Barrier(MPI_COMM_WORLD);
  for (int i = 0; i < share; ++i) EXPECT_EQ(a.da_get_access(i), fill) << "local " << i;
  for (int i = share; i < stored; ++i) EXPECT_EQ(a.da_get_access(i), value_at<T>(i)) << "extra " << i;
}

// Random blocks of a 3-D array, written by each rank in turn, against a serial model of
// the whole array: parts on the writer's own rank and on the others land alike.
TYPED_TEST(OwnRankTransfers, BlocksLandAsTheModelSaysWhereverTheirPartsAre) {
  using T = TypeParam;
  const std::vector<int> dims{2 * size() + 1, 3, 4};
  da<T> a;
  a.da_create(dims, MPI_COMM_WORLD, 0);
  const int per_slab = dims[1] * dims[2];
  std::vector<T> model(fentra_test::product(dims));
  for (int g = 0; g < static_cast<int>(model.size()); ++g) model[g] = value_at<T>(g);
  const index_range own = mine(a);
  for (int g = own.first; g <= own.last; ++g) a.da_set(g - own.first, model[g]);
  MPI_Barrier(MPI_COMM_WORLD);

  std::mt19937 random(12345);  // the same sequence on every rank
  const int steps = 24;
  for (int step = 0; step < steps; ++step) {
    std::vector<int> lower(3), upper(3);
    for (int d = 0; d < 3; ++d) {
      const int x = static_cast<int>(random() % dims[d]);
      const int y = static_cast<int>(random() % dims[d]);
      lower[d] = std::min(x, y);
      upper[d] = std::max(x, y);
    }
    if (step % 4 == 0) lower[1] = 0, upper[1] = dims[1] - 1, lower[2] = 0, upper[2] = dims[2] - 1;
    std::vector<T> buffer;
    for (int s = lower[0]; s <= upper[0]; ++s)
      for (int j = lower[1]; j <= upper[1]; ++j)
        for (int k = lower[2]; k <= upper[2]; ++k) {
          const T v = value_at<T>(10000 * (step + 1) + static_cast<int>(buffer.size()));
          buffer.push_back(v);
          model[s * per_slab + j * dims[2] + k] = v;
        }
    const int writer = step % size();
    if (rank() == writer) {
      EXPECT_EQ(a.da_put(lower, upper, buffer.data()), 0);
    }
    MPI_Barrier(MPI_COMM_WORLD);
  }
  int wrong = 0;
  for (int g = own.first; g <= own.last; ++g)
    if (!(a.da_get_access(g - own.first) == model[g])) ++wrong;
  EXPECT_EQ(wrong, 0) << "elements of rank " << rank() << " that differ from the model";
}

TEST(OwnRankWindows, WindowsOverAllocatedMemoryAreUnified) {
  // Local loads and stores inside the own epoch are the window's public copy only under
  // the unified memory model, which both MPI implementations give these windows.
  da<double> a;
  a.da_create({size() + 1}, MPI_COMM_WORLD, 0);
  int* model = nullptr;
  int flag = 0;
  MPI_Win_get_attr(a.da_win, MPI_WIN_MODEL, &model, &flag);
  ASSERT_TRUE(flag);
  EXPECT_EQ(*model, MPI_WIN_UNIFIED);
}

TEST(OwnRankWindows, LargeWindowMemoryIsExactAndFullyUsable) {
  // Above the size from which window memory is advised onto huge pages: the window still
  // covers exactly the rank's elements, and one block is allocated and freed per array.
  const mpi_counter::snapshot before;
  {
    const int per_rank = (5 << 20) / static_cast<int>(sizeof(double)) + 3;
    da<double> a;
    a.da_create({per_rank * size()}, MPI_COMM_WORLD, 0);
    EXPECT_EQ(before.memory_blocks_added(), 1);
    EXPECT_EQ(fentra_test::window_bytes(a), per_rank * static_cast<int>(sizeof(double)));
    a.da_fill(0.75);
    const index_range own = mine(a);
    std::vector<double> values(own.count());
    for (int i = 0; i < own.count(); ++i) values[i] = own.first + i;
    EXPECT_EQ(a.da_put(own.first, own.last, values.data()), 0);
    MPI_Barrier(MPI_COMM_WORLD);
    const int neighbour = (rank() + 1) % size();
    const index_range theirs = a.da_layout().elements_of(neighbour);
    std::vector<double> got(theirs.count());
    EXPECT_EQ(a.da_get(theirs.first, theirs.last, got.data()), 0);
    int wrong = 0;
    for (int i = 0; i < theirs.count(); ++i) wrong += got[i] != theirs.first + i;
    EXPECT_EQ(wrong, 0);
    MPI_Barrier(MPI_COMM_WORLD);
  }
  fentra_test::expect_nothing_left(before, "after the large array");
}

}  // namespace
