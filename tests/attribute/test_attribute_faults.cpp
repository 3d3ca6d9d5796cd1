// Attributes made from counts that do not fit, what can still be done with them, sums of
// attributes whose arrays live on communicators of another rank order, and self-move.
#include <gtest/gtest.h>
#include <mpi.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "framework/attribute/attribute_queries.h"
#include "framework/attribute/attribute_sum.h"
#include "host/attribute_arithmetic.h"
#include "tests/support/attribute_io.h"
#include "tests/support/messages.h"
#include "tests/support/test_support.h"

namespace {

using fentra_test::stderr_capture;
namespace messages = fentra_test::messages;

const double inf = std::numeric_limits<double>::infinity();

// Visits the variant behind a.data, so the attribute must hold a value: a null data pointer would
// be dereferenced here.
std::vector<int> dims_of(const Attribute& a) {
  return boost::apply_visitor([](const auto& array) { return array.da_get_dimensions(); }, *a.data);
}

// An attribute with no elements is not one without a value: it still owns an array and keeps its
// type tag, with dimensions {0}. The ASSERT comes first because the later lines dereference data;
// it leaves only this helper, not the calling test. On each rank the index range is {0, -1}, whose
// end lies below its start.
void expect_holds_no_elements(const Attribute& a, Attribute_Data_Type tag) {
  ASSERT_NE(a.data, nullptr);
  EXPECT_EQ(a.type, tag);
  EXPECT_EQ(attribute_size(a), 0);
  EXPECT_EQ(dims_of(a), std::vector<int>{0});
  for (int k = 0; k < fentra_test::size(); ++k)
    EXPECT_EQ(attribute_distribution_index(a, k), (std::vector<int>{0, -1})) << "rank " << k;
}

TEST(AttributeCounts, NegativeCountReportsOnceAndHoldsNoElements) {
  const mpi_counter::snapshot before;
  // The minimum int is included because its magnitude has no int counterpart, so code that negated
  // the count would overflow.
  for (int n : {-3, -1, std::numeric_limits<int>::min()}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    stderr_capture err;
    Attribute a(n, 0.0);
    EXPECT_EQ(err.lines(), std::vector<std::string>{"ERROR in Attribute:element count " +
                                                    std::to_string(n) +
                                                    " is negative; the attribute holds no elements"});
    expect_holds_no_elements(a, TYPE_DOUBLE);
    ASSERT_NE(a.context, nullptr);
    EXPECT_EQ(a.context->get_n_grid_points(), std::vector<int>{0});
    EXPECT_EQ(a.context->n_points_total, 0);
    // Built after err has been compared, so only the resulting array is checked here, not what its
    // constructor writes.
    Attribute v(n, Vector3{1.0, 2.0, 3.0});
    expect_holds_no_elements(v, TYPE_VECTOR3);
  }
  fentra_test::expect_nothing_left(before);
}

// Copies, assignments, sums, the host arithmetic, queries and transfers of an attribute
// made from a negative count: no message but the ones each operation gives for an empty
// array, and nothing read or written outside any storage.
TEST(AttributeCounts, EveryOperationOnTheEmptyResultIsSafe) {
  const int n = fentra_test::size() + 2;
  const mpi_counter::snapshot before;
  {
    // The constructor's message goes to a capture that ends with the lambda. That keeps it out of
    // err below, which must stay empty until the mismatched sum.
    Attribute bad = [] {
      stderr_capture quiet;
      return Attribute(-3, 0.0);
    }();
    Attribute good(n, 2.0);
    stderr_capture err;

    Attribute copy(bad);
    expect_holds_no_elements(copy, TYPE_DOUBLE);
    // Starts with four elements, so the assignment has to replace a held array rather than fill an
    // empty attribute.
    Attribute assigned(4, 1.0);
    assigned = bad;
    expect_holds_no_elements(assigned, TYPE_DOUBLE);

    Attribute with_number = bad + Attribute_Scalar(1.5);
    expect_holds_no_elements(with_number, TYPE_DOUBLE);
    // Both operands have dimensions {0}, so they match and no message about dimensions is
    // expected.
    Attribute with_self = bad + copy;
    expect_holds_no_elements(with_self, TYPE_DOUBLE);
    EXPECT_EQ(err.text(), "");

    for (const std::function<Attribute()>& op : std::vector<std::function<Attribute()>>{
             [&] { return pow(bad, 2.0); }, [&] { return 2.0 / bad; },
             [&] { return 3.0 * bad; }, [&] { return sqrt(bad); }}) {
      Attribute r = op();
      expect_holds_no_elements(r, TYPE_DOUBLE);
    }
    // Over no elements the results are the neutral values: min(inf, x) and max(-inf, x) both give
    // x.
    EXPECT_EQ(min(bad), inf);
    EXPECT_EQ(max(bad), -inf);
    EXPECT_EQ(err.text(), "");

    // Dimensions {n} and {0} differ, so the sum keeps those of the first operand, is filled with
    // zeros and reports once. The operands hold 2.0, so a zero cannot be a leftover copy.
    Attribute mixed = good + bad;
    EXPECT_EQ(dims_of(mixed), std::vector<int>{n});
    const std::vector<double> zeros = fentra_test::read_all<double>(mixed, n);
    for (double z : zeros) EXPECT_EQ(z, 0.0);
    EXPECT_EQ(err.lines(), std::vector<std::string>{messages::different_dimensions});

    // A second capture, so the two transfer messages are compared apart from the mismatch line
    // already in err. Even index 0 lies outside an array of zero elements; the refused get returns
    // 1, the refused put returns 0, and the buffer keeps its 5.0.
    stderr_capture transfers;
    double buffer[1] = {5.0};
    EXPECT_EQ(bad.get<double>(0, 0, buffer), 1);
    EXPECT_EQ(bad.put<double>(0, 0, buffer), 0);
    EXPECT_EQ(buffer[0], 5.0);
    EXPECT_EQ(transfers.lines(),
              (std::vector<std::string>{messages::get_outside, messages::put_outside}));

    good = bad;
    expect_holds_no_elements(good, TYPE_DOUBLE);
  }
  fentra_test::expect_nothing_left(before);
}

// ---- Sums over communicators of another rank order ----

// The ranks of MPI_COMM_WORLD in reverse order: the same group, another order (similar,
// not congruent, from 2 ranks on).
struct reversed_comm {
  MPI_Comm comm = MPI_COMM_NULL;
  reversed_comm() {
    // All ranks pass colour 0 and so share one communicator, ordered by key. With 3 ranks the keys
    // are 3, 2, 1, which makes world rank 2 rank 0. The call is collective, as is the free in the
    // destructor.
    MPI_Comm_split(MPI_COMM_WORLD, 0, fentra_test::size() - fentra_test::rank(), &comm);
  }
  ~reversed_comm() { MPI_Comm_free(&comm); }
};

TEST(AttributeSumCommunicators, ReorderedSecondOperandIsReportedNotPairedSilently) {
  const int ranks = fentra_test::size();
  const int n = 2 * ranks + 1;
  const mpi_counter::snapshot before;
  {
    // Declared before the attributes so that it is destroyed after them: b is built on this
    // communicator.
    reversed_comm reversed;
    // Elements g and 100g make a wrong pairing visible: index 1 with itself gives 101, but 1
    // paired with 2 gives 201.
    Attribute a = fentra_test::shaped_attribute<double>({n}, [](int g) { return 1.0 * g; });
    Attribute b = fentra_test::shaped_attribute<double>(
        {n}, [](int g) { return 100.0 * g; }, reversed.comm);
    stderr_capture err;
    Attribute sum = a + b;
    const std::vector<double> got = fentra_test::read_all<double>(sum, n);
    if (ranks == 1) {
      // One rank in any order is the same communicator up to its context: computed.
      EXPECT_EQ(err.text(), "");
      for (int g = 0; g < n; ++g) EXPECT_EQ(got[g], 101.0 * g) << "element " << g;
    } else {
      EXPECT_EQ(err.lines(), std::vector<std::string>{messages::distributed_differently});
      for (int g = 0; g < n; ++g) EXPECT_EQ(got[g], 0.0) << "element " << g;
    }
  }
  fentra_test::expect_nothing_left(before);
}

// ---- Self-move ----

TEST(AttributeMove, SelfMoveAssignmentKeepsEverything) {
  const int n = fentra_test::size() + 1;
  Attribute a(n, 3.5);
  a.name = "redshift";
  Attribute_Array* held = a.data;
  Context* context = a.context;
  // Names the same object as a, which makes the assignment below a self-move without the literal
  // form that compilers warn about.
  Attribute& alias = a;
  // Taken after construction, and calls_made is checked before read_all, so the count covers the
  // assignment alone.
  const mpi_counter::snapshot before;
  a = std::move(alias);
  EXPECT_EQ(before.calls_made(), 0);
  EXPECT_EQ(a.name, "redshift");
  EXPECT_EQ(a.data, held);
  EXPECT_EQ(a.type, TYPE_DOUBLE);
  EXPECT_EQ(a.context, context);
  for (double v : fentra_test::read_all<double>(a, n)) EXPECT_EQ(v, 3.5);
}

}  // namespace
