// The host core's arithmetic on attributes: pow, number / attribute, number * attribute and
// sqrt element by element, and min / max over the whole attribute.
#include <gtest/gtest.h>
#include <mpi.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/attribute/attribute_queries.h"
#include "host/attribute_arithmetic.h"
#include "tests/support/attribute_io.h"
#include "tests/support/test_support.h"

namespace {

using fentra_test::stderr_capture;

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

using fentra_test::product;
using fentra_test::shaped_attribute;
using fentra_test::read_all;

// Returns the layout without the element type, so that an int operand can be compared with its
// double result. The communicators are compared as handles.
struct layout_visitor : boost::static_visitor<std::pair<std::vector<int>, MPI_Comm>> {
  template <class T>
  std::pair<std::vector<int>, MPI_Comm> operator()(const da<T>& a) const {
    return {a.da_get_dimensions(), a.da_comm};
  }
};

// Same dimensions, communicator and element range on every rank.
void expect_distributed_alike(const Attribute& result, const Attribute& operand) {
  EXPECT_EQ(boost::apply_visitor(layout_visitor(), *result.data),
            boost::apply_visitor(layout_visitor(), *operand.data));
  for (int k = 0; k < fentra_test::size(); ++k)
    EXPECT_EQ(attribute_distribution_index(result, k), attribute_distribution_index(operand, k))
        << "rank " << k;
}

// One row of the operation table. expected works on a single element in double, whatever type the
// operand holds; the checks narrow its result when the attribute holds floats.
struct operation {
  std::string label;
  std::string reported_as;  // the name in the operation's messages
  std::function<Attribute(const Attribute&)> apply;
  std::function<double(double)> expected;
};

// The table is built on the first call and shared by reference afterwards. Its formulas divide by
// x and take roots, so the element-wise checks need positive operands.
const std::vector<operation>& operations() {
  static const std::vector<operation> ops = {
      {"pow 2", "pow", [](const Attribute& a) { return pow(a, 2.0); },
       [](double x) { return x * x; }},
      {"pow 3", "pow", [](const Attribute& a) { return pow(a, 3.0); },
       [](double x) { return x * x * x; }},
      {"pow -0.5", "pow", [](const Attribute& a) { return pow(a, -0.5); },
       [](double x) { return 1.0 / std::sqrt(x); }},
      {"4 / a", "operator/", [](const Attribute& a) { return 4.0 / a; },
       [](double x) { return 4.0 / x; }},
      {"2.5 * a", "operator*", [](const Attribute& a) { return 2.5 * a; },
       [](double x) { return 2.5 * x; }},
      {"sqrt", "sqrt", [](const Attribute& a) { return sqrt(a); },
       [](double x) { return std::sqrt(x); }},
  };
  return ops;
}

// Shapes with uneven splits and, at higher rank counts, ranks that hold nothing.
std::vector<std::vector<int>> shapes() {
  const int ranks = fentra_test::size();
  // With 4 ranks these are 1, 5 and 9 elements and a 5 by 2 array; the single element leaves at
  // least three ranks empty.
  return {{1}, {5}, {2 * ranks + 1}, {ranks + 1, 2}};
}

// Applies every operation to an operand holding da<T> with positive elements f(g); the
// result holds R elements.
template <class T, class R, class F>
void check_element_wise(Attribute_Data_Type result_tag, int result_index, F f) {
  for (const std::vector<int>& dims : shapes()) {
    const int n = product(dims);
    Attribute a = shaped_attribute<T>(dims, f);
    // The pointer and tag are kept to show after all operations that the operand still holds the
    // same array.
    Attribute_Array* held = a.data;
    const Attribute_Data_Type tag = a.type;
    for (const operation& op : operations()) {
      SCOPED_TRACE(op.label + " d0=" + std::to_string(dims[0]) + " n=" + std::to_string(n));
      // Taken before the inner block, whose end destroys the result and the capture. Only then can
      // expect_nothing_left compare the counts with this state.
      const mpi_counter::snapshot before;
      {
        stderr_capture err;
        Attribute c = op.apply(a);
        EXPECT_EQ(err.text(), "");
        EXPECT_EQ(c.type, result_tag);
        ASSERT_NE(c.data, nullptr);  // the same on every rank
        EXPECT_EQ(c.data->which(), result_index);
        EXPECT_EQ(c.context, a.context);
        expect_distributed_alike(c, a);
        // Checked before the elements are read back, so that the count covers the operation alone.
        EXPECT_EQ(before.windows_added(), 1) << "only the result's window";
        const std::vector<R> got = read_all<R>(c, n);
        for (int g = 0; g < n; ++g) {
          // Converts to T first, because the operand stores the converted value, and only then
          // widens to double for the formula.
          const double x = static_cast<double>(static_cast<T>(f(g)));
          // The float expectation is computed in double and rounded once. Both macros accept a few
          // units in the last place, as the operation may round differently from the formula.
          if constexpr (std::is_same<R, float>::value)
            EXPECT_FLOAT_EQ(got[g], static_cast<float>(op.expected(x))) << "element " << g;
          else
            EXPECT_DOUBLE_EQ(got[g], op.expected(x)) << "element " << g;
        }
      }
      fentra_test::expect_nothing_left(before);
    }
    EXPECT_EQ(a.data, held);
    EXPECT_EQ(a.type, tag);
    const std::vector<T> kept = read_all<T>(a, n);
    for (int g = 0; g < n; ++g) EXPECT_EQ(kept[g], static_cast<T>(f(g))) << "operand changed";
  }
}

TEST(HostArithmetic, DoubleOperandsGiveDoubles) {
  // Starts at 0.5 and rises in steps that are exact in binary, so no operand is zero or rounded.
  check_element_wise<double, double>(TYPE_DOUBLE, 0, [](int g) { return 0.5 + 0.75 * g; });
}

TEST(HostArithmetic, FloatOperandsStayFloat) {
  check_element_wise<float, float>(TYPE_FLOAT, 1, [](int g) { return 1.0f + 0.25f * g; });
}

TEST(HostArithmetic, IntAndCharOperandsGiveDoubles) {
  check_element_wise<int, double>(TYPE_DOUBLE, 0, [](int g) { return g + 1; });
  // The remainder keeps values between 1 and 60, which fits a char at any rank count and never
  // reaches zero.
  check_element_wise<char, double>(TYPE_DOUBLE, 0, [](int g) { return 1 + g % 60; });
}

TEST(HostArithmetic, ResultsLiveOnTheOperandsCommunicator) {
  // Each rank has its own array on MPI_COMM_SELF with values that depend on the rank.
  const int me = fentra_test::rank();
  Attribute a = shaped_attribute<double>({3}, [me](int g) { return 1.0 + me + g; }, MPI_COMM_SELF);
  Attribute c = 2.0 * a;
  ASSERT_NE(c.data, nullptr);
  // The result must carry the operand's own communicator handle, since the arrays on different
  // ranks are unrelated.
  EXPECT_EQ(boost::get<da<double>>(*c.data).da_comm, MPI_COMM_SELF);
  std::vector<double> got(3, 0.0);
  c.get<double>(0, 2, got.data());
  // On rank 2 the operand is 3, 4, 5 and the result 6, 8, 10.
  for (int g = 0; g < 3; ++g) EXPECT_EQ(got[g], 2.0 * (1.0 + me + g));
}

// Each operation on such an operand must still deliver a double array with the operand's shape and
// distribution, filled with NaN, and print exactly one message. All elements are equal, so the
// final loop can compare the operand with one value.
template <class T>
void check_unsupported(const T& element) {
  const std::vector<int> dims = {fentra_test::size() + 1, 2};
  const int n = product(dims);
  Attribute a = shaped_attribute<T>(dims, [&element](int) { return element; });
  for (const operation& op : operations()) {
    SCOPED_TRACE(op.label + " on tag " + std::to_string(a.type));
    const mpi_counter::snapshot before;
    {
      stderr_capture err;
      Attribute c = op.apply(a);
      // The message carries reported_as, not the label: all three powers report as pow.
      const std::string message =
          "ERROR in " + op.reported_as + ":element type not supported, result set to NaN";
      EXPECT_EQ(err.lines(), std::vector<std::string>{message});
      EXPECT_EQ(c.type, TYPE_DOUBLE);
      ASSERT_NE(c.data, nullptr);
      EXPECT_EQ(c.data->which(), 0);
      EXPECT_EQ(c.context, a.context);
      EXPECT_EQ(boost::get<da<double>>(*c.data).da_get_dimensions(), dims);
      for (int k = 0; k < fentra_test::size(); ++k)
        EXPECT_EQ(attribute_distribution_index(c, k), attribute_distribution_index(a, k));
      EXPECT_EQ(before.windows_added(), 1);
      EXPECT_EQ(before.datatypes_added(), 0);
      const std::vector<double> got = read_all<double>(c, n);
      // NaN compares unequal to itself, so the elements are tested with isnan.
      for (int g = 0; g < n; ++g) EXPECT_TRUE(std::isnan(got[g])) << "element " << g;
    }
    fentra_test::expect_nothing_left(before);
  }
  const std::vector<T> kept = read_all<T>(a, n);
  for (int g = 0; g < n; ++g) EXPECT_EQ(kept[g], element);
}

TEST(HostArithmetic, VectorAndComplexOperandsAreReportedAndGiveNaN) {
  check_unsupported(Vector2{4.0, 9.0});
  check_unsupported(Vector3{4.0, 9.0, 16.0});
  check_unsupported(fftw_complex{4.0, 0.0});
}

TEST(HostArithmetic, OperandWithoutValueIsReportedAndGivesNoValue) {
  // A default Attribute has no array, so there is no shape to copy to a NaN result: the operation
  // prints one line, creates no window and returns another attribute without data.
  Attribute empty;
  for (const operation& op : operations()) {
    SCOPED_TRACE(op.label);
    const mpi_counter::snapshot before;
    stderr_capture err;
    Attribute c = op.apply(empty);
    EXPECT_EQ(err.lines().size(), 1u) << err.text();
    EXPECT_EQ(c.data, nullptr);
    EXPECT_EQ(c.type, TYPE_NONE);
    EXPECT_EQ(before.windows_added(), 0);
  }
  EXPECT_EQ(empty.data, nullptr);
}

// ---- min and max ----

struct extreme_case {
  std::string label;
  std::function<Attribute()> make;
  double min;
  double max;
};

std::vector<extreme_case> extreme_cases() {
  // Always odd and at least 5, which leaves room for distinct low, high and background elements.
  const int n = 2 * fentra_test::size() + 3;
  // Background values 10, 11, 12 with one low and one high element placed at given indices,
  // so that at higher rank counts they sit on different ranks.
  auto placed = [n](int low_at, int high_at) {
    // Captures by value, because the returned function runs after extreme_cases() has returned.
    return [=] {
      return shaped_attribute<double>({n}, [=](int g) {
        return g == low_at ? -7.25 : g == high_at ? 99.5 : 10.0 + g % 3;
      });
    };
  };
  return {
      {"low first, high last", placed(0, n - 1), -7.25, 99.5},
      {"low last, high first", placed(n - 1, 0), -7.25, 99.5},
      {"both in the middle", placed(n / 2, n / 2 + 1), -7.25, 99.5},
      {"2-D, low on the last slab", [n] {
         // The last of the 2n elements is -1 and the others equal their index, so for n = 5 the
         // maximum is 8.
         return shaped_attribute<double>({n, 2}, [n](int g) { return g == 2 * n - 1 ? -1.0 : g; });
       }, -1.0, 2.0 * n - 2},
      {"NaN in the first half and at every odd index", [n] {
         // For n = 7 indices 0 to 3 and 5 are NaN, leaving 96 at index 4 and 94 at index 6. The
         // minimum is thus 100 - 6 and the maximum 100 - 4.
         return shaped_attribute<double>({n}, [n](int g) {
           return g < n / 2 || g % 2 == 1 ? nan : 100.0 - g;
         });
       }, 100.0 - (n % 2 == 1 ? n - 1 : n - 2), 100.0 - (n / 2 % 2 == 0 ? n / 2 : n / 2 + 1)},
      {"NaN where the extremes would be", [n] {
         // For n = 5 the ends 0 and 4 are NaN, so the extremes come from 1 and 3.
         return shaped_attribute<double>({n},
                                       [n](int g) { return g == 0 || g == n - 1 ? nan : 1.0 * g; });
       }, 1.0, n - 2.0},
      {"all NaN", [n] { return shaped_attribute<double>({n}, [](int) { return nan; }); }, inf, -inf},
      {"no elements", [] { return Attribute(0, 1.0); }, inf, -inf},
      {"single element", [] { return Attribute(1, -3.5); }, -3.5, -3.5},
      {"float", [n] { return shaped_attribute<float>({n}, [](int g) { return 0.5f * g - 2.0f; }); },
       -2.0, 0.5 * (n - 1) - 2.0},
      {"int", [n] {
         // For n = 5 the elements are 0, -40, 14, 21, 28.
         return shaped_attribute<int>({n}, [n](int g) { return g == n / 3 ? -40 : 7 * g; });
       },
       -40.0, 7.0 * (n - 1)},
  };
}

TEST(HostMinMax, SameOnEveryRankAcrossTheWholeAttribute) {
  for (const extreme_case& c : extreme_cases()) {
    SCOPED_TRACE(c.label);
    Attribute a = c.make();
    Attribute_Array* held = a.data;
    // The barrier stands before the snapshot, so it is not among the MPI calls counted below.
    MPI_Barrier(MPI_COMM_WORLD);
    stderr_capture err;
    const mpi_counter::snapshot before;
    const double low = min(a);
    EXPECT_EQ(before.calls_made(), 1) << "one reduction";
    const double high = max(a);
    // The count is cumulative: min and max each make one MPI call of their own.
    EXPECT_EQ(before.calls_made(), 2) << "one reduction";
    // Exact comparison works because an extreme is one of the elements, unrounded. Without a
    // number to compare, min gives +infinity and max -infinity, the neutral values of the two
    // reductions.
    EXPECT_EQ(low, c.min);
    EXPECT_EQ(high, c.max);
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(a.data, held);
  }
}

TEST(HostMinMax, ReducesOverTheArraysCommunicator) {
  const int me = fentra_test::rank();
  // Rank 2 holds 20 to 23 and must get 20 and 23; a reduction over all ranks would give every rank
  // a minimum of 0.
  Attribute a = shaped_attribute<double>({4}, [me](int g) { return 10.0 * me + g; }, MPI_COMM_SELF);
  EXPECT_EQ(min(a), 10.0 * me);
  EXPECT_EQ(max(a), 10.0 * me + 3);
}

}  // namespace
