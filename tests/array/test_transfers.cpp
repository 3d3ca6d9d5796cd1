// One-sided transfers of da<T>: element ranges, blocks, da_putF, da_fill, and the inputs
// they reject. Every step lets one rank write (or read) while the others wait in
// MPI_Barrier, so no two ranks touch one window at once and MPICH gets its target-side
// progress. Every rank keeps the expected contents of the whole array in step and checks
// its own storage with da_get_access.
#include <gtest/gtest.h>
#include <mpi.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/array/da.h"
#include "tests/support/block_rule.h"
#include "tests/support/element_values.h"
#include "tests/support/messages.h"
#include "tests/support/test_support.h"

using fentra_test::rank;
using fentra_test::size;

namespace {

using fentra_test::value_at;

// Limits of a block; spelled out so that braces never pick the element-range overload.
using lim = std::vector<int>;

using range = fentra_test::span;

// The global element range of every rank, extra slabs included.
std::vector<range> element_ranges(const std::vector<int>& dims, int extra) {
  // Position k of the result is rank k's range. It comes from block_rule, not from the array under
  // test, so a wrong distribution in da shows up as a mismatch and does not move the expectation
  // along with it.
  return fentra_test::block_rule(dims, size(), extra).all_elements();
}

// Lock epochs a transfer of [first, last] needs: one per rank holding part of it.
int epochs(const std::vector<range>& layout, int first, int last) {
  // A rank counts when its range overlaps [first, last]; ranks without elements are skipped before
  // their limits are compared. With dims (10, 4) on 4 ranks the ranges are 0-11, 12-23, 24-31 and
  // 32-39, so elements 8 to 31 need 3 epochs.
  int n = 0;
  for (const range& r : layout)
    if (r.count() > 0 && r.first <= last && r.last >= first) ++n;
  return n;
}

// MPI calls a transfer of [first, last] by `caller` makes: lock, MPI_Get or MPI_Put and
// unlock for each other rank holding part of it, lock and unlock alone for the caller's
// own part, which is copied directly.
int transfer_calls(const std::vector<range>& layout, int first, int last, int caller) {
  // For elements 8 to 31 of a (10, 4) array on 4 ranks, moved by rank 0, this gives 2 + 3 + 3 = 8:
  // rank 0's own part and one full epoch each on ranks 1 and 2.
  int n = 0;
  for (std::size_t k = 0; k < layout.size(); ++k) {
    const range& r = layout[k];
    if (r.count() > 0 && r.first <= last && r.last >= first)
      n += static_cast<int>(k) == caller ? 2 : 3;
  }
  return n;
}

struct shape {
  std::vector<int> dims;
  int extra;
  std::string name;
};

// Pairs one distributed array with a plain copy of what it should hold. Building it is collective,
// because da_create runs on MPI_COMM_WORLD. Each test must apply every transfer to model on all
// ranks, not just on the rank that writes, because expect_storage compares each rank's own part
// with it.
template <class T> struct test_array {
  da<T> a;
  std::vector<range> layout;
  std::vector<T> model;  // the whole array, extra slabs included

  test_array(const std::vector<int>& dims, int extra) : layout(element_ranges(dims, extra)) {
    a.da_create(dims, MPI_COMM_WORLD, extra);
    // The end is taken from the last rank's range even when that rank holds nothing. The shape (1)
    // on several ranks relies on this: the empty last range must still have last = 0 for the model
    // to get one element.
    model.resize(layout.back().last + 1);
  }
  const range& mine() const { return layout[rank()]; }
  int end() const { return layout.back().last + 1; }

  // Sets this rank's storage (extra slabs included) without MPI and the model on every rank.
  void seed(long tag) {
    // Storage is addressed locally, so global element g sits at g - mine().first; a rank without
    // elements skips the second loop. The barrier keeps a later put from another rank from being
    // overwritten by a seed value still being stored here.
    for (int g = 0; g < end(); ++g) model[g] = value_at<T>(tag + g);
    for (int g = mine().first; g <= mine().last; ++g) a.da_set(g - mine().first, model[g]);
    MPI_Barrier(MPI_COMM_WORLD);
  }

  void expect_storage(const std::string& what) const {
    // The && reaches wrong++ only for a mismatch, and the old value is 0 just once, so first_wrong
    // keeps the lowest bad element while wrong counts them all. Callers need a barrier after the
    // last put, since nothing here waits for other ranks.
    int wrong = 0;
    int first_wrong = -1;
    for (int g = mine().first; g <= mine().last; ++g)
      if (!(a.da_get_access(g - mine().first) == model[g]) && wrong++ == 0) first_wrong = g;
    EXPECT_EQ(wrong, 0) << what << ": first wrong global element " << first_wrong << " on rank "
                        << rank();
    // The count alone does not show the values, so the first bad element is compared again to
    // print what was stored and what was expected.
    if (wrong > 0) {
      EXPECT_EQ(a.da_get_access(first_wrong - mine().first), model[first_wrong]) << what;
    }
  }
};

template <class T> class Transfers : public ::testing::Test {
 protected:
  // Taken when the fixture is built, before the test body creates an array. TearDown runs after
  // the body's locals are destroyed, so a window or datatype still alive by then was left behind
  // by the test.
  mpi_counter::snapshot before_;
  void TearDown() override { fentra_test::expect_nothing_left(before_); }
};

using element_types = ::testing::Types<double, float, int, char, Vector2, Vector3, fftw_complex>;
TYPED_TEST_SUITE(Transfers, element_types);

std::vector<shape> range_shapes() {
  // The sizes follow the rank count so that the splits stay interesting at any number of ranks:
  // 3n+2 slabs leave a remainder from three ranks up, and n+1 slabs from two up. On 4 ranks the
  // first shape has 14 slabs of 2 elements.
  const int n = size();
  return {{{3 * n + 2, 2}, 0, "uneven split (3n+2, 2)"},
          {{2, 3}, 3, "(2, 3) with 3 extra slabs: ranks without elements"},
          {{1}, 0, "a single element"},
          {{n + 1, 2, 2}, 1, "3-D (n+1, 2, 2) with an extra slab"}};
}

// The ranges to move: the whole array, each rank whole, its first and last element alone,
// its inside, the boundary between neighbours, spans over three holding ranks, and the
// extra slabs addressed from da_size up.
std::vector<range> ranges_for(const std::vector<range>& layout, int size_without_extra) {
  std::vector<range> out{{0, layout.back().last}};
  // Neighbours are looked up among the ranks that hold elements. Otherwise an empty rank in
  // between would break up the boundary pairs and the spans over three ranks.
  std::vector<range> holding;
  for (const range& r : layout)
    if (r.count() > 0) holding.push_back(r);
  for (std::size_t k = 0; k < holding.size(); ++k) {
    const range& r = holding[k];
    out.push_back(r);
    out.push_back({r.first, r.first});
    out.push_back({r.last, r.last});
    // With two elements, first + 1 would lie above last - 1 and the range would be inverted, which
    // da rejects. Three elements leave exactly the middle one.
    if (r.count() >= 3) out.push_back({r.first + 1, r.last - 1});
    if (k + 1 < holding.size()) out.push_back({r.last, holding[k + 1].first});
    if (k + 2 < holding.size()) {
      // Starts midway in one holder and ends midway in the second one after it, so the holder
      // between them is moved whole. With ranges 0-11, 12-23 and 24-31 the span is 6 to 27.
      const range& far = holding[k + 2];
      out.push_back({(r.first + r.last + 1) / 2, (far.first + far.last) / 2});
    }
  }
  // da_size leaves out the extra slabs, so this holds only when there are some. For (2, 3) with 3
  // extra slabs, da_size is 6 and the last element 14: the added ranges are 6 to 14, and 5 to 14,
  // which crosses from the normal slabs into the extra ones.
  if (size_without_extra <= layout.back().last) {
    out.push_back({size_without_extra, layout.back().last});
    if (size_without_extra > 0) out.push_back({size_without_extra - 1, layout.back().last});
  }
  return out;
}

TYPED_TEST(Transfers, RangesGoToTheirOwnersOneEpochEachInRankOrder) {
  using T = TypeParam;
  const int n = size();
  for (const shape& s : range_shapes()) {
    SCOPED_TRACE(s.name);
    test_array<T> t(s.dims, s.extra);
    t.seed(100000);
    const std::vector<range> cases = ranges_for(t.layout, t.a.da_size());
    for (std::size_t c = 0; c < cases.size(); ++c) {
      const range r = cases[c];
      SCOPED_TRACE("range " + std::to_string(r.first) + " to " + std::to_string(r.last));
      // The roles rotate with the case number, so own parts and remote parts fall on different
      // callers: on 4 ranks case 5 is written by rank 1 and read by rank 2. With a single rank,
      // writer and reader are the same.
      const int writer = static_cast<int>(c) % n;
      const int reader = (writer + 1) % n;
      std::vector<T> buffer(r.count());
      // Each case starts its tags at another multiple of 1000, away from the seed's 100000, so
      // data left by an earlier case is not taken for this one's. Every rank builds the same
      // buffer, as the reader and the model need it too.
      for (int i = 0; i < r.count(); ++i) buffer[i] = value_at<T>(1000 * (long(c) + 1) + i);
      if (rank() == writer) {
        mpi_counter::snapshot calls;
        EXPECT_EQ(t.a.da_put(r.first, r.last, buffer.data()), 0);
        EXPECT_EQ(calls.calls_made(), transfer_calls(t.layout, r.first, r.last, writer))
            << "put by rank " << writer;
      }
      std::copy(buffer.begin(), buffer.end(), t.model.begin() + r.first);
      MPI_Barrier(MPI_COMM_WORLD);
      if (rank() == reader) {
        // Prefilled with a value of its own, so that an element the get skips stands out in the
        // comparison with buffer.
        std::vector<T> got(r.count(), value_at<T>(-7));
        mpi_counter::snapshot calls;
        EXPECT_EQ(t.a.da_get(r.first, r.last, got.data()), 0);
        EXPECT_EQ(calls.calls_made(), transfer_calls(t.layout, r.first, r.last, reader))
            << "get by rank " << reader;
        EXPECT_EQ(got, buffer) << "get by rank " << reader;
      }
      // Holds back the next case's writer until this read is over; without it the reader could see
      // values of the following case.
      MPI_Barrier(MPI_COMM_WORLD);
    }
    // The gets above check only the elements just written. This pass over the whole storage also
    // finds writes that landed outside the requested ranges.
    t.expect_storage("after all ranges");
  }
}

TYPED_TEST(Transfers, BlockOfTheTenByFourExampleLandsOnItsSlabs) {
  using T = TypeParam;
  test_array<T> t({10, 4}, 0);
  t.seed(500);
  // Kept aside because put_block changes t.model; the 4-rank check below needs the values from
  // before both blocks.
  const std::vector<T> before = t.model;
  auto put_block = [&](std::vector<int> l, std::vector<int> u, long tag) {
    // The buffer holds the block row by row without gaps, so entry i * cols + j belongs to global
    // element (l[0] + i) * 4 + l[1] + j. In the block (2,1)-(7,2), buffer entry 2 is i = 1, j = 0
    // and goes to element 13.
    const int rows = u[0] - l[0] + 1, cols = u[1] - l[1] + 1;
    std::vector<T> buffer(rows * cols);
    for (int i = 0; i < rows * cols; ++i) buffer[i] = value_at<T>(tag + i);
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) t.model[(l[0] + i) * 4 + l[1] + j] = buffer[i * cols + j];
    // Stays 0 on ranks other than 0, so the returned count means something only on rank 0, where
    // it is used.
    long calls_made = 0;
    if (rank() == 0) {
      mpi_counter::snapshot calls;
      EXPECT_EQ(t.a.da_put(l, u, buffer.data()), 0);
      calls_made = calls.calls_made();
    }
    MPI_Barrier(MPI_COMM_WORLD);
    return calls_made;
  };
  // Same cross-section (2 elements per slab) on one slab, then on slabs 2 to 7: the
  // difference is the extra lock epochs, on ranks other than rank 0, three calls each.
  const long one_slab = put_block({2, 1}, {2, 2}, 9000);
  const long six_slabs = put_block({2, 1}, {7, 2}, 7000);
  if (rank() == 0) {
    // Subtracting the one-slab count cancels whatever both blocks have in common. On 4 ranks slabs
    // 2 to 7 are elements 8 to 31 on three ranks, which makes 2 extra epochs and 6 extra calls.
    const int extra_epochs = epochs(t.layout, 2 * 4, 7 * 4 + 3) - 1;
    EXPECT_EQ(six_slabs - one_slab, 3 * extra_epochs);
  }
  t.expect_storage("after the block (2,1)-(7,2)");

  if (size() == 4) {
    // Slab 2 on rank 0 from local index 9; slabs 3-5 on rank 1 and 6-7 on rank 2 from 1.
    const std::vector<std::vector<int>> changed{{9, 10}, {1, 2, 5, 6, 9, 10}, {1, 2, 5, 6}, {}};
    // An element counts as written only if its value differs from the seeded one. Anyone changing
    // the tags 500 and 7000 must keep the two values different at each place of the block, for
    // char as well.
    std::vector<int> seen;
    for (int g = t.mine().first; g <= t.mine().last; ++g)
      if (!(t.a.da_get_access(g - t.mine().first) == before[g])) seen.push_back(g - t.mine().first);
    EXPECT_EQ(seen, changed[rank()]) << "local indices written on rank " << rank();
  }
}

TYPED_TEST(Transfers, OneDimensionalBlockWritesWhatTheRangeWrites) {
  using T = TypeParam;
  const int n = size();
  const std::vector<int> dims{2 * n + 3};
  // No extra slabs here: a block may not reach them, while an element range may, so the two forms
  // would no longer accept the same cases.
  test_array<T> by_block(dims, 0);
  test_array<T> by_range(dims, 0);
  by_block.seed(300);
  by_range.seed(300);
  std::vector<range> cases = ranges_for(by_block.layout, by_block.a.da_size());
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const range r = cases[c];
    std::vector<T> buffer(r.count());
    for (int i = 0; i < r.count(); ++i) buffer[i] = value_at<T>(50 * (long(c) + 1) + i);
    if (rank() == static_cast<int>(c) % n) {
      EXPECT_EQ(by_block.a.da_put(lim{r.first}, lim{r.last}, buffer.data()), 0);
      EXPECT_EQ(by_range.a.da_put(r.first, r.last, buffer.data()), 0);
    }
    std::copy(buffer.begin(), buffer.end(), by_block.model.begin() + r.first);
    std::copy(buffer.begin(), buffer.end(), by_range.model.begin() + r.first);
    MPI_Barrier(MPI_COMM_WORLD);
  }
  by_block.expect_storage("block form");
  by_range.expect_storage("range form");
}

TYPED_TEST(Transfers, FillSetsEveryElementAndLeavesTheExtraSlabs) {
  using T = TypeParam;
  const int n = size();
  const T v = value_at<T>(4242);
  const std::vector<shape> shapes{{{2 * n + 1, 3}, 2, "(2n+1, 3) with 2 extra slabs"},
                                  {{2, 2}, 1, "(2, 2) with an extra slab"},
                                  {{5}, 0, "(5)"}};
  for (const shape& s : shapes) {
    SCOPED_TRACE(s.name);
    test_array<T> t(s.dims, s.extra);
    t.seed(-900);
    // -1 is what da_fill returns even when it has filled the array, as the storage check below
    // confirms, so it must not be read as an error.
    EXPECT_EQ(t.a.da_fill(v), -1);
    MPI_Barrier(MPI_COMM_WORLD);
    // Only elements below da_size take the new value. For (2, 2) with one extra slab, elements 0
    // to 3 become v while 4 and 5 keep the seeded values of tags -896 and -895.
    for (int g = 0; g < t.a.da_size(); ++g) t.model[g] = v;
    t.expect_storage("after da_fill");
    if (rank() == n - 1) {
      std::vector<T> all(t.a.da_size(), value_at<T>(-1));
      EXPECT_EQ(t.a.da_get(0, t.a.da_size() - 1, all.data()), 0);
      EXPECT_EQ(all, std::vector<T>(t.a.da_size(), v));
    }
    MPI_Barrier(MPI_COMM_WORLD);
  }
  // An array that was never created gives the same result, with no elements to fill.
  da<T> placeholder;
  EXPECT_EQ(placeholder.da_fill(v), -1);
}

// Rejected arguments: exactly one line, the result, no MPI call and nothing changed.
TEST(TransferRejections, EachBadInputHasItsMessageResultAndNoMpiCall) {
  mpi_counter::snapshot start;
  {
    const int n = size();
    // With the one extra slab, d0 is a slab index that exists in storage but lies outside dims,
    // which the block cases below use.
    const int d0 = n + 2;
    test_array<double> t({d0, 4}, 1);
    t.seed(10);
    const int end = t.end();
    const int stored = t.mine().count();
    // Has room for the largest range in the table, 0 to end, so a call that is wrongly accepted
    // still stays inside the buffer and fails as a test, not as a crash.
    std::vector<double> buffer(end + 8, -3.0);
    const std::vector<double> untouched = buffer;
    double* b = buffer.data();
    da<double>& a = t.a;

    namespace m = fentra_test::messages;
    const std::string& inverted = m::inverted_limits;
    const std::string& get_outside = m::get_outside;
    const std::string& put_outside = m::put_outside;
    const std::string& lengths = m::limit_lengths_differ;
    const std::string& dims = m::limit_lengths_not_dims;
    const std::string& block_outside = m::block_outside;
    const std::string& access = m::access_outside;
    const std::string& set = m::set_outside;

    struct rejection {
      std::string what;
      std::function<int()> call;
      int result;
      std::string message;
    };
    // Some entries break two rules at once and so fix the order of the checks: inverted limits are
    // reported before limits outside the array, and differing lengths before a length that does
    // not match the dims.
    const std::vector<rejection> cases{
        {"get first > last", [&] { return a.da_get(3, 2, b); }, -1, inverted},
        {"put first > last", [&] { return a.da_put(3, 2, b); }, -1, inverted},
        {"get inverted and outside", [&] { return a.da_get(-1, -5, b); }, -1, inverted},
        {"put inverted and outside", [&] { return a.da_put(end + 5, end, b); }, -1, inverted},
        {"get first < 0", [&] { return a.da_get(-1, 2, b); }, -1, get_outside},
        {"get last past the extra slabs", [&] { return a.da_get(0, end, b); }, -1, get_outside},
        {"put first < 0", [&] { return a.da_put(-1, 0, b); }, -1, put_outside},
        {"put last past the extra slabs", [&] { return a.da_put(end - 1, end, b); }, -1,
         put_outside},
        {"block lengths differ",
         [&] {
           return a.da_put(lim{0}, lim{0, 0, 0}, b);
         },
         -1, lengths},
        {"block lengths differ, lower fits",
         [&] {
           return a.da_put(lim{0, 0}, lim{0, 0, 0}, b);
         },
         -1, lengths},
        {"block of three dims",
         [&] {
           return a.da_put(lim{0, 0, 0}, lim{1, 1, 1}, b);
         },
         -1, dims},
        {"block of one dim", [&] { return a.da_put(lim{0}, lim{1}, b); }, -1, dims},
        {"block upper below lower",
         [&] {
           return a.da_put(lim{3, 0}, lim{2, 3}, b);
         },
         -1, inverted},
        {"block inverted in the later dim",
         [&] {
           return a.da_put(lim{1, 3}, lim{2, 1}, b);
         },
         -1, inverted},
        {"block lower below 0",
         [&] {
           return a.da_put(lim{-1, 0}, lim{1, 1}, b);
         },
         -1, block_outside},
        {"block later lower below 0",
         [&] {
           return a.da_put(lim{0, -1}, lim{0, 0}, b);
         },
         -1, block_outside},
        {"block on the extra slab",
         [&] {
           // Slab d0 is stored, and an element range could reach it, but block limits are held to
           // dims, which leave the extra slab out.
           return a.da_put(lim{0, 0}, lim{d0, 1}, b);
         },
         -1, block_outside},
        {"block past the last dim",
         [&] {
           // Index 4 is one past the second dimension. Flattened it would be element 4, the valid
           // place (1, 0), so only a check of each dimension can catch it.
           return a.da_put(lim{0, 0}, lim{0, 4}, b);
         },
         -1, block_outside},
        {"putF upper below lower",
         [&] {
           // da_putF answers 0 to a rejected block where da_put answers -1, so the message is the
           // only sign of the rejection.
           return a.da_putF(lim{3, 0}, lim{2, 3}, b);
         },
         0, inverted},
        {"putF lengths differ",
         [&] {
           return a.da_putF(lim{0}, lim{0, 0}, b);
         },
         0, lengths},
        {"putF outside",
         [&] {
           return a.da_putF(lim{0, 0}, lim{0, 4}, b);
         },
         0, block_outside},
        {"get_access below 0",
         [&] {
           a.da_get_access(-1);
           return 0;
         },
         0, access},
        {"get_access past the storage",
         [&] {
           // stored counts this rank's own elements, extra slab included, so it is the first local
           // index past the end and differs between ranks.
           a.da_get_access(stored);
           return 0;
         },
         0, access},
        {"set below 0",
         [&] {
           a.da_set(-1, 99.0);
           return 0;
         },
         0, set},
        {"set past the storage",
         [&] {
           a.da_set(stored, 99.0);
           return 0;
         },
         0, set},
    };
    for (const rejection& c : cases) {
      // A new capture and a new snapshot for each case keep its line and its call count apart from
      // those of the case before.
      fentra_test::stderr_capture err;
      mpi_counter::snapshot calls;
      const int result = c.call();
      EXPECT_EQ(calls.calls_made(), 0) << c.what;
      EXPECT_EQ(result, c.result) << c.what;
      EXPECT_EQ(err.lines(), std::vector<std::string>{c.message}) << c.what;
    }
    EXPECT_EQ(buffer, untouched) << "a rejected get wrote into the buffer";
    MPI_Barrier(MPI_COMM_WORLD);
    t.expect_storage("after the rejected calls");
  }
  fentra_test::expect_nothing_left(start);
}

}  // namespace
