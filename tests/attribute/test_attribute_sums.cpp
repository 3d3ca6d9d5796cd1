// Sums of attributes: attribute + attribute and attribute + number over every pair of held
// types, the result's type tag, elements, name and Context, the messages of pairs without a
// sum, operands without a value, and the windows that remain.
#include <gtest/gtest.h>
#include <mpi.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/attribute/attribute_sum.h"
#include "tests/support/element_values.h"
#include "tests/support/attribute_io.h"
#include "tests/support/messages.h"
#include "tests/support/test_support.h"

namespace {

using fentra_test::stderr_capture;

using fentra_test::element_types;
using fentra_test::index_of;
using fentra_test::is_composite;
using fentra_test::number_types;
using fentra_test::product;
using fentra_test::read_all;
using fentra_test::shaped_attribute;
using fentra_test::tag_of;
using fentra_test::type_list;
using fentra_test::value_at;
namespace messages = fentra_test::messages;

// Gives the dimensions of whichever array type the variant holds; data must be non-null before it
// is applied.
struct dims_visitor : boost::static_visitor<std::vector<int>> {
  template <class T>
  std::vector<int> operator()(const da<T>& a) const {
    return a.da_get_dimensions();
  }
};

const std::vector<std::string>& not_defined = messages::sum_not_defined;
const std::vector<std::string> other_dimensions = {messages::different_dimensions};

// ---- The documented cases, as a table ----

struct sum_case {
  // Operands are stored as factories rather than attributes, so that they are created after the
  // test's snapshot and destroyed before its counts are checked.
  std::string label;
  std::function<Attribute()> first;
  std::function<Attribute()> second;  // empty: the second operand is `number`
  // Read only when second is empty; the array cases put an unused 0.0 here.
  Attribute_Scalar number;
  Attribute_Data_Type type;
  // Position of the result's array type in the variant, as which() returns it. It is checked apart
  // from the tag, since the two could disagree.
  int index;
  std::vector<int> dims;                               // of the result
  std::vector<std::string> lines;                      // written by every rank
  std::function<void(const Attribute&)> elements;      // empty: elements not checked
  // Expected change in the datatype counter: 1 for results of Vector2 or fftw_complex, 0 for
  // double and int.
  int composite_datatypes;                             // held by the result
};

// Checks every element of the result against f(global index).
template <class P, class F>
std::function<void(const Attribute&)> elements_are(int n, F f) {
  // n and f are captured by copy because the checker runs after the function that built the table
  // has returned. P must be the element type of the result, not of an operand.
  return [n, f](const Attribute& c) {
    const std::vector<P> got = read_all<P>(c, n);
    for (int g = 0; g < n; ++g) EXPECT_EQ(got[g], f(g)) << "element " << g;
  };
}

// The factories capture the shapes by value, since they are called after this function's locals
// are gone. With 4 ranks, n is 6, grid is {6, 3} and cells is 18.
std::vector<sum_case> documented_cases() {
  const int n = fentra_test::size() + 2;  // uneven on most rank counts
  const std::vector<int> line = {n};
  const std::vector<int> grid = {n, 3};
  const int cells = product(grid);
  std::vector<sum_case> cases;
  cases.push_back({"double + 2.0", [=] { return shaped_attribute<double>(line); }, nullptr, 2.0,
                   TYPE_DOUBLE, 0, line, {},
                   elements_are<double>(n, [](int g) { return value_at<double>(g) + 2.0; }), 0});
  cases.push_back({"int + double number", [=] { return shaped_attribute<int>(line); }, nullptr, 1.5,
                   TYPE_DOUBLE, 0, line, {},
                   elements_are<double>(n, [](int g) { return value_at<int>(g) + 1.5; }), 0});
  // A pair without a sum still gives a complete result: the promoted type int, the first operand's
  // dimensions, zeros in place of elements, and a message.
  cases.push_back({"char + int number", [=] { return shaped_attribute<char>(line); }, nullptr, 4,
                   TYPE_INT, 2, line, not_defined,
                   elements_are<int>(n, [](int) { return 0; }), 0});
  cases.push_back({"float + fftw_complex arrays", [=] { return shaped_attribute<float>(grid); },
                   [=] { return shaped_attribute<fftw_complex>(grid); }, 0.0, TYPE_FFTW_COMPLEX, 6,
                   grid, {},
                   elements_are<fftw_complex>(cells, [](int g) {
                     // The float adds to the real part only; the imaginary part comes unchanged
                     // from the second operand.
                     const fftw_complex b = value_at<fftw_complex>(g);
                     return fftw_complex{value_at<float>(g) + b.re, b.im};
                   }),
                   1});
  // Both arrays have the same number of elements, for example 18 as {6, 3} and as {18}. The shapes
  // must match, not just the totals.
  cases.push_back({"double arrays of different dimensions",
                   [=] { return shaped_attribute<double>(grid); },
                   [=] { return shaped_attribute<double>({cells}); }, 0.0, TYPE_DOUBLE, 0, grid,
                   other_dimensions, nullptr, 0});
  // Same rule with the same number of dimensions: 12 elements each, but the extents are swapped.
  // The result takes {4, 3} from the first operand.
  cases.push_back({"double arrays (4, 3) + (3, 4)", [] { return shaped_attribute<double>({4, 3}); },
                   [] { return shaped_attribute<double>({3, 4}); }, 0.0, TYPE_DOUBLE, 0, {4, 3},
                   other_dimensions, nullptr, 0});
  // The result type is Vector2 although the first operand holds Vector3, so the type follows the
  // promotion and not the operand order.
  cases.push_back({"Vector3 + Vector2 arrays", [=] { return shaped_attribute<Vector3>(line); },
                   [=] { return shaped_attribute<Vector2>(line); }, 0.0, TYPE_VECTOR2, 5, line,
                   not_defined, elements_are<Vector2>(n, [](int) { return Vector2{0.0, 0.0}; }),
                   1});
  cases.push_back({"double + int arrays", [=] { return shaped_attribute<double>(grid); },
                   [=] { return shaped_attribute<int>(grid); }, 0.0, TYPE_DOUBLE, 0, grid, {},
                   elements_are<double>(
                       cells, [](int g) { return value_at<double>(g) + value_at<int>(g); }),
                   0});
  cases.push_back({"Vector2 + float number", [=] { return shaped_attribute<Vector2>(line); },
                   nullptr, 0.5f, TYPE_VECTOR2, 5, line, {},
                   elements_are<Vector2>(n, [](int g) {
                     // A plain number is added to both components. 0.5 is exact in float and
                     // double, so its conversion brings no rounding into the comparison.
                     const Vector2 v = value_at<Vector2>(g);
                     return Vector2{v.x + 0.5, v.y + 0.5};
                   }),
                   1});
  cases.push_back({"double + fftw_complex number", [=] { return shaped_attribute<double>(line); },
                   nullptr, fftw_complex{1.0, -3.0}, TYPE_FFTW_COMPLEX, 6, line, {},
                   elements_are<fftw_complex>(
                       n, [](int g) { return fftw_complex{value_at<double>(g) + 1.0, -3.0}; }),
                   1});
  return cases;
}

// Declares the result outside the block that holds the operands. When that block ends, their
// windows are gone and the counters show what the result alone keeps.
TEST(AttributeSum, DocumentedCases) {
  for (const sum_case& c : documented_cases()) {
    SCOPED_TRACE(c.label);
    const mpi_counter::snapshot before;
    {
      Attribute sum;
      std::vector<std::string> lines;
      Context* first_context = nullptr;
      {
        Attribute a = c.first();
        // The address is noted here because a no longer exists when the result's Context is
        // compared with it.
        first_context = a.context;
        stderr_capture err;
        if (c.second) {
          Attribute b = c.second();
          sum = a + b;
          // Compared while b is alive; once b is destroyed, its Context's address could be reused
          // and the comparison would mean nothing.
          EXPECT_NE(sum.context, b.context);
        } else {
          sum = a + c.number;
        }
        // Copied out because the capture ends with this block.
        lines = err.lines();
      }
      EXPECT_EQ(lines, c.lines);
      EXPECT_EQ(sum.type, c.type);
      // Stops the test here if there is no array, as the next two checks dereference data.
      ASSERT_NE(sum.data, nullptr);  // the same on every rank
      EXPECT_EQ(sum.data->which(), c.index);
      EXPECT_EQ(boost::apply_visitor(dims_visitor(), *sum.data), c.dims);
      EXPECT_TRUE(sum.name.empty());
      EXPECT_EQ(sum.context, first_context);
      EXPECT_EQ(before.windows_added(), 1) << "only the result's window remains";
      EXPECT_EQ(before.datatypes_added(), c.composite_datatypes);
      if (c.elements) c.elements(sum);
    }
    // Runs after the block has destroyed the sum, so the result's own window and datatype must be
    // gone too.
    fentra_test::expect_nothing_left(before);
  }
}

// Covers both forms of sum with named operands: neither the names nor the arrays pass to the
// result, while the Context is that of the left operand. The operands' pointers are recorded first
// so that replacing an array or Context during a sum would show.
TEST(AttributeSum, OperandsKeepNamesArraysAndContexts) {
  const int n = 2 * fentra_test::size() + 1;
  Attribute a = shaped_attribute<double>({n}, "a");
  Attribute b = shaped_attribute<int>({n}, "b");
  Attribute_Array* a_data = a.data;
  Attribute_Array* b_data = b.data;
  Context* a_context = a.context;
  Context* b_context = b.context;

  Attribute by_array = a + b;
  // Here b is the left operand, so the Context expected below is b's, and int plus int stays int.
  Attribute by_number = b + 2;
  for (const Attribute* sum : {&by_array, &by_number}) {
    EXPECT_TRUE(sum->name.empty());
    EXPECT_NE(sum->data, a_data);
    EXPECT_NE(sum->data, b_data);
  }
  EXPECT_EQ(by_array.context, a_context);
  EXPECT_EQ(by_number.context, b_context);
  EXPECT_EQ(by_number.type, TYPE_INT);

  EXPECT_EQ(a.name, "a");
  EXPECT_EQ(b.name, "b");
  EXPECT_EQ(a.data, a_data);
  EXPECT_EQ(b.data, b_data);
  EXPECT_EQ(a.context, a_context);
  EXPECT_EQ(b.context, b_context);
  EXPECT_EQ(a.type, TYPE_DOUBLE);
  EXPECT_EQ(b.type, TYPE_INT);
  // The operands are read again after both sums, which would reveal a sum computed in place even
  // though the pointers are unchanged.
  const std::vector<double> av = read_all<double>(a, n);
  const std::vector<int> bv = read_all<int>(b, n);
  const std::vector<double> sv = read_all<double>(by_array, n);
  const std::vector<int> nv = read_all<int>(by_number, n);
  for (int g = 0; g < n; ++g) {
    EXPECT_EQ(av[g], value_at<double>(g));
    EXPECT_EQ(bv[g], value_at<int>(g));
    EXPECT_EQ(sv[g], value_at<double>(g) + value_at<int>(g));
    EXPECT_EQ(nv[g], value_at<int>(g) + 2);
  }
}

// ---- Every pair of held types ----

template <class U> U number_value() { return static_cast<U>(2); }
// Gives the imaginary part a nonzero value as well, which a conversion of the single number 2
// would not specify.
template <> fftw_complex number_value<fftw_complex>() { return {2.0, 1.0}; }

// Sums one pair and checks the result's tag and alternative against promote_trait, and that
// nothing but the result's window (and element datatype) remains once the operands are gone.
template <class T, class U, bool ByNumber>
void check_pair() {
  using P = typename promote_trait<T, U>::T_promote;
  const std::string label = std::string(ByNumber ? "number " : "array ") +
                            fentra_test::type_name<T>() + " + " + fentra_test::type_name<U>();
  SCOPED_TRACE(label);
  // A fixed shape of 6 elements, independent of the rank count, so the sweep also runs with fewer
  // elements than ranks once there are more than 6.
  const std::vector<int> dims = {3, 2};
  const mpi_counter::snapshot before;
  {
    Attribute sum;
    {
      Attribute a = shaped_attribute<T>(dims);
      stderr_capture err;  // the pairs without a sum say so; not checked here
      // The branch not taken is discarded at compile time, so number_value is instantiated only
      // for number sweeps. Array sweeps can therefore include element types that 2 cannot be cast
      // to.
      if constexpr (ByNumber) {
        sum = a + Attribute_Scalar(number_value<U>());
      } else {
        Attribute b = shaped_attribute<U>(dims);
        sum = a + b;
      }
      // Both arrays have the same shape, so even a pair without a sum must not be reported as a
      // mismatch of dimensions.
      EXPECT_EQ(err.text().find("different dimensions"), std::string::npos);
    }
    // These checks hold for pairs without a sum too: they also yield an array of the promoted type
    // with its own window.
    EXPECT_EQ(sum.type, tag_of<P>);
    ASSERT_NE(sum.data, nullptr);
    EXPECT_EQ(sum.data->which(), index_of<P>);
    EXPECT_EQ(boost::apply_visitor(dims_visitor(), *sum.data), dims);
    EXPECT_EQ(before.windows_added(), 1);
    EXPECT_EQ(before.datatypes_added(), is_composite<P> ? 1 : 0);
  }
  fentra_test::expect_nothing_left(before);
}

// Fixes the first type and runs it against each second type. The comma fold evaluates left to
// right, so all ranks go through the pairs, and their collective MPI calls, in the same order.
template <bool ByNumber, class T, class... Us>
void sweep_second(type_list<Us...>) {
  (check_pair<T, Us, ByNumber>(), ...);
}

// The second list is passed on whole while the first is unpacked, which gives the full product:
// lists {A, B} and {C, D} yield A+C, A+D, B+C and B+D.
template <bool ByNumber, class Seconds, class... Ts>
void sweep(type_list<Ts...>, Seconds seconds) {
  (sweep_second<ByNumber, Ts>(seconds), ...);
}

// Using the same list on both sides covers each pair in both orders, so a promotion that depends
// on the order would show.
TEST(AttributeSum, EveryArrayPairGivesThePromotedType) {
  sweep<false>(element_types{}, element_types{});
}

// The second list is narrower here: it has the types a number operand can take.
TEST(AttributeSum, EveryNumberPairGivesThePromotedType) {
  sweep<true>(element_types{}, number_types{});
}

// ---- Operands without a value ----

TEST(AttributeSum, OperandWithoutValueGivesResultWithoutValue) {
  Attribute held(4, 1.0);
  Attribute empty;
  const std::vector<std::string> message = {messages::operand_without_value};
  struct missing_case {
    std::string label;
    std::function<Attribute()> sum;
  };
  // The lambdas refer to held and empty, which stay alive through the loop; each sum is computed
  // only when its case runs, inside that case's snapshot and capture.
  const std::vector<missing_case> cases = {
      {"held + empty", [&] { return held + empty; }},
      {"empty + held", [&] { return empty + held; }},
      {"empty + empty", [&] { return empty + empty; }},
      {"empty + number", [&] { return empty + 2.0; }},
  };
  for (const missing_case& c : cases) {
    SCOPED_TRACE(c.label);
    const mpi_counter::snapshot before;
    stderr_capture err;
    Attribute sum = c.sum();
    // Exactly one message, also when both operands lack a value.
    EXPECT_EQ(err.lines(), message);
    EXPECT_EQ(sum.data, nullptr);
    EXPECT_EQ(sum.type, TYPE_NONE);
    EXPECT_TRUE(sum.name.empty());
    EXPECT_EQ(before.windows_added(), 0);
    // No MPI call at all: the missing value is noticed before a window is created, and each rank
    // decides on its own without asking the others.
    EXPECT_EQ(before.calls_made(), 0);
  }
  // Checked after all the cases, to show that none of the refused sums gave empty a value or
  // changed held.
  EXPECT_EQ(empty.data, nullptr);
  const std::vector<double> kept = read_all<double>(held, 4);
  for (double v : kept) EXPECT_EQ(v, 1.0);
}

}  // namespace
