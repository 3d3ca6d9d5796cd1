// Queries of an attribute's held array: element count, slab range and element-index range
// per rank, through the visitors and through the helpers that accept attributes without
// a value.
#include <gtest/gtest.h>
#include <mpi.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/attribute/attribute_queries.h"
#include "tests/support/block_rule.h"
#include "tests/support/test_support.h"

namespace {

using fentra_test::stderr_capture;

// Dereferences a.data, so the attribute must hold a value; attribute_size() is the helper that
// also accepts one without.
int element_count(const Attribute& a) {
  return boost::apply_visitor(Attribute_size_visitor(), *a.data);
}

// Two-operand visitation takes variants for both operands, so the rank is wrapped in a one-type
// variant. The visitor then sees the concrete array type and a plain int.
std::vector<int> slab_range(const Attribute& a, int rank) {
  boost::variant<int> r = rank;
  return boost::apply_visitor(Attribute_distribution_visitor(), *a.data, r);
}

std::vector<int> element_range(const Attribute& a, int rank) {
  boost::variant<int> r = rank;
  return boost::apply_visitor(Attribute_distributionIndex_visitor(), *a.data, r);
}

// Every rank's answers, flattened; compared with rank 0's so that all ranks agree.
std::vector<int> all_answers(const Attribute& a, int ranks = fentra_test::size()) {
  // Layout: the count, then four numbers per rank (first and last slab, first and last element).
  // Ten elements in one dimension on 4 ranks start 10, 0, 2, 0, 2, 3, 5, 3, 5. The length depends
  // only on ranks, which the broadcast in expect_same_on_every_rank() relies on.
  std::vector<int> out = {element_count(a)};
  for (int k = 0; k < ranks; ++k) {
    for (int v : slab_range(a, k)) out.push_back(v);
    for (int v : element_range(a, k)) out.push_back(v);
  }
  return out;
}

// Collective: every rank must call it, with a vector of the same length. Rank 0 compares its
// answers with themselves; the others compare with the copy the broadcast puts over root.
void expect_same_on_every_rank(const std::vector<int>& answers) {
  std::vector<int> root = answers;
  MPI_Bcast(root.data(), static_cast<int>(root.size()), MPI_INT, 0, MPI_COMM_WORLD);
  EXPECT_EQ(answers, root) << "answers differ from rank 0's";
}

// Checks the slab and element ranges of all ranks against the block rule for d0 slabs of
// per_slab elements, in rank order.
void expect_block_distribution(const Attribute& a, int d0, int per_slab) {
  const int ranks = fentra_test::size();
  const fentra_test::block_rule rule({d0, per_slab}, ranks);
  for (int k = 0; k < ranks; ++k) {
    SCOPED_TRACE("rank " + std::to_string(k));
    const fentra_test::span slabs = rule.slabs(k);
    const fentra_test::span elements = rule.elements(k);
    EXPECT_EQ(slab_range(a, k), (std::vector<int>{slabs.first, slabs.last}))
        << "first == last + 1 for a rank without slabs";
    EXPECT_EQ(element_range(a, k), (std::vector<int>{elements.first, elements.last}));
  }
  // Holds even when the last rank has no slabs: for {1, 5} on several ranks its range still ends
  // at element 4.
  EXPECT_EQ(element_range(a, ranks - 1)[1], d0 * per_slab - 1);
}

// Each rank writes its rank number into the range the query gives it; everybody then reads
// the whole attribute: element g must come from the rank whose range contains g.
void expect_ranges_are_where_elements_live(Attribute& a, int n) {
  const int me = fentra_test::rank();
  const std::vector<int> mine = element_range(a, me);
  MPI_Barrier(MPI_COMM_WORLD);
  // A rank without elements has last == first - 1, which would give an empty buffer, so it skips
  // the put but still joins both barriers.
  if (mine[1] >= mine[0]) {
    std::vector<double> values(mine[1] - mine[0] + 1, static_cast<double>(me));
    a.put<double>(mine[0], mine[1], values.data());
  }
  // All puts must be done before anyone reads; otherwise a fast rank could fetch elements their
  // owner has not written yet.
  MPI_Barrier(MPI_COMM_WORLD);
  // -1 is no rank number, so an element that the get leaves unfilled fails the comparison below.
  std::vector<double> all(n, -1.0);
  a.get<double>(0, n - 1, all.data());
  MPI_Barrier(MPI_COMM_WORLD);
  for (int k = 0; k < fentra_test::size(); ++k) {
    const std::vector<int> r = element_range(a, k);
    // An empty range runs no iterations. If two ranks claimed the same element, one of the two
    // comparisons would fail.
    for (int g = r[0]; g <= r[1]; ++g) EXPECT_EQ(all[g], k) << "element " << g;
  }
}

TEST(AttributeQueries, SizeOfTenElementsOnEveryRank) {
  Attribute a(10, 0.0);
  EXPECT_EQ(element_count(a), 10);
  EXPECT_EQ(attribute_size(a), 10);
}

TEST(AttributeQueries, OneDimensionalRangesCoverAllElementsInRankOrder) {
  const int ranks = fentra_test::size();
  // The last two sizes follow the number of ranks: 2 * ranks + 1 cannot be split evenly over
  // several ranks, and ranks - 1 leaves at least one rank empty. On a single rank the latter would
  // be 0, so 1 is used.
  for (int n : {1, 2, 3, 5, 10, 2 * ranks + 1, ranks - 1 > 0 ? ranks - 1 : 1}) {
    SCOPED_TRACE("n=" + std::to_string(n));
    Attribute a(n, 1.0);
    EXPECT_EQ(element_count(a), n);
    for (int k = 0; k < ranks; ++k) {
      // With one element per slab, slab and element numbers coincide.
      EXPECT_EQ(slab_range(a, k), element_range(a, k)) << "rank " << k;
      EXPECT_EQ(attribute_distribution(a, k), slab_range(a, k));
      EXPECT_EQ(attribute_distribution_index(a, k), element_range(a, k));
    }
    expect_block_distribution(a, n, 1);
    expect_same_on_every_rank(all_answers(a));
    expect_ranges_are_where_elements_live(a, n);
  }
}

// The element types differ in size from double, so an answer computed in bytes would not match the
// reference.
TEST(AttributeQueries, CharAndComplexAnswerLikeDouble) {
  for (int n : {3, 8, 2 * fentra_test::size() + 1}) {
    SCOPED_TRACE("n=" + std::to_string(n));
    Attribute reference(n, 0.0);
    Attribute letters(n, 'x');
    Attribute complex(n, fftw_complex{1.0, -1.0});
    for (const Attribute* a : {&letters, &complex}) {
      EXPECT_EQ(element_count(*a), n) << "counted in elements, not bytes";
      EXPECT_EQ(all_answers(*a), all_answers(reference));
    }
  }
}

TEST(AttributeQueries, MultiDimensionalSlabAndElementRangesDiffer) {
  struct shape {
    std::vector<int> dims;
    int per_slab;
  };
  const int ranks = fentra_test::size();
  const std::vector<shape> shapes = {
      {{10, 4}, 4}, {{2, 4}, 4}, {{ranks + 3, 2, 3}, 6}, {{1, 5}, 5}};
  for (const shape& s : shapes) {
    SCOPED_TRACE("d0=" + std::to_string(s.dims[0]) + " per slab " + std::to_string(s.per_slab));
    // The constructors used in these tests take only an element count, so a multi-dimensional
    // shape comes in through an array created here and moved into the attribute. Its elements are
    // never set, as only the layout is queried.
    da<Vector2> array;
    array.da_create(s.dims, FENTRA_COMM, 0);
    Attribute a;
    a.set_attribute(Attribute_Array(std::move(array)));
    EXPECT_EQ(element_count(a), s.dims[0] * s.per_slab);
    EXPECT_EQ(attribute_size(a), s.dims[0] * s.per_slab);
    expect_block_distribution(a, s.dims[0], s.per_slab);
    for (int k = 0; k < ranks; ++k) {
      EXPECT_EQ(attribute_distribution(a, k), slab_range(a, k));
      EXPECT_EQ(attribute_distribution_index(a, k), element_range(a, k));
    }
    expect_same_on_every_rank(all_answers(a));
  }
  // The documented example: (10, 4) on 4 ranks, rank 1 holds slabs 3..5, elements 12..23.
  if (ranks == 4) {
    da<double> array;
    array.da_create({10, 4}, FENTRA_COMM, 0);
    Attribute a;
    a.set_attribute(Attribute_Array(std::move(array)));
    EXPECT_EQ(slab_range(a, 1), (std::vector<int>{3, 5}));
    // Slabs of 4 elements: 3 * 4 = 12 is the first element, 5 * 4 + 3 = 23 the last.
    EXPECT_EQ(element_range(a, 1), (std::vector<int>{12, 23}));
  }
}

TEST(AttributeQueries, QueriesDoNotChangeTheAttributeOrCommunicate) {
  Attribute a(7, 3.0);
  Attribute_Array* held = a.data;
  const int ranks = fentra_test::size();
  // Taken after the attribute is built and the number of ranks is fetched, so only the queries are
  // counted. The check must also come before the barriers and the get below.
  const mpi_counter::snapshot before;
  all_answers(a, ranks);
  attribute_size(a);
  attribute_distribution(a, 0);
  attribute_distribution_index(a, ranks - 1);
  EXPECT_EQ(before.calls_made(), 0);
  EXPECT_EQ(a.data, held);
  EXPECT_EQ(a.type, TYPE_DOUBLE);
  std::vector<double> all(7, 0.0);
  MPI_Barrier(MPI_COMM_WORLD);
  a.get<double>(0, 6, all.data());
  MPI_Barrier(MPI_COMM_WORLD);
  for (double v : all) EXPECT_EQ(v, 3.0);
}

TEST(AttributeQueries, HelpersOnAttributeWithoutValue) {
  Attribute empty;
  {
    // Each call gets its own capture, so the single expected line is counted per call.
    stderr_capture err;
    EXPECT_EQ(attribute_size(empty), 0);
    EXPECT_EQ(err.lines().size(), 1u) << err.text();
  }
  for (int k : {0, fentra_test::size() - 1}) {
    {
      stderr_capture err;
      // {0, -1} is the empty range: last - first + 1 is 0, and a loop from first to last does
      // nothing.
      EXPECT_EQ(attribute_distribution(empty, k), (std::vector<int>{0, -1}));
      EXPECT_EQ(err.lines().size(), 1u) << err.text();
    }
    {
      stderr_capture err;
      EXPECT_EQ(attribute_distribution_index(empty, k), (std::vector<int>{0, -1}));
      EXPECT_EQ(err.lines().size(), 1u) << err.text();
    }
  }
  // Asking does not give the attribute a value or a type.
  EXPECT_EQ(empty.data, nullptr);
  EXPECT_EQ(empty.type, TYPE_NONE);
}

}  // namespace
