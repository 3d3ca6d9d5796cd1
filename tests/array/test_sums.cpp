// Element-wise sums of da<T>: every ordered pair of element types in both forms, checked
// against tables of which pairs are computed and an element rule written out here; the
// dimension check, integer wrap-around, mixed real promotion, the sign of zero imaginary
// parts, and first operands with few or no slabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <mpi.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "framework/array/da.h"
#include "tests/support/block_rule.h"
#include "tests/support/element_values.h"
#include "tests/support/messages.h"
#include "tests/support/test_support.h"

using fentra_test::rank;
using fentra_test::size;

namespace {

const std::vector<std::string>& not_defined_lines = fentra_test::messages::sum_not_defined;
const std::vector<std::string> mismatch_lines{fentra_test::messages::different_dimensions};

using fentra_test::element_types;
using fentra_test::index_of;
using fentra_test::number_types;
using fentra_test::type_list;
using fentra_test::type_name;

// Which pairs are summed element by element; rows first operand, columns second, both in
// the order double, float, int, Vector3, char, Vector2, fftw_complex.
const char* const array_pair_computed[7] = {"yyynnny", "yyynnny", "yyynnny", "nnnynnn",
                                            "nnnnnnn", "nnnnnyn", "yyynnny"};
// Array + number; columns double, float, int, fftw_complex.
const char* const number_pair_computed[7] = {"yyyy", "yyyy", "yyyy", "ynnn",
                                             "nnnn", "yynn", "yyyy"};
template <class U> constexpr int number_column = -1;
template <> constexpr int number_column<double> = 0;
template <> constexpr int number_column<float> = 1;
template <> constexpr int number_column<int> = 2;
template <> constexpr int number_column<fftw_complex> = 3;

fftw_complex cx(double re, double im) {
  fftw_complex c;
  c.re = re;
  c.im = im;
  return c;
}

// Operand elements by global index; salt tells the two operands apart. Every other complex
// element has a negative-zero imaginary part, for the sign rules of the complex sums.
template <class T> T operand(int g, int salt) {
  if constexpr (std::is_same<T, fftw_complex>::value)
    return cx(g + 0.5 * salt, g % 2 == 0 ? -0.0 : 0.75 * g);
  else
    return fentra_test::value_at<T>(g, salt);
}

// The numbers added in the number form.
template <class U> U number();
template <> double number<double>() { return 0.25; }
template <> float number<float>() { return 0.5f; }
template <> int number<int>() { return 3; }
template <> fftw_complex number<fftw_complex>() { return cx(1.25, -0.0); }

// Equality that also tells -0.0 from +0.0.
bool same(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }
bool same(float a, float b) { return a == b && std::signbit(a) == std::signbit(b); }
bool same(int a, int b) { return a == b; }
bool same(char a, char b) { return a == b; }
bool same(const Vector2& a, const Vector2& b) { return same(a.x, b.x) && same(a.y, b.y); }
bool same(const Vector3& a, const Vector3& b) {
  return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z);
}
bool same(const fftw_complex& a, const fftw_complex& b) {
  return same(a.re, b.re) && same(a.im, b.im);
}

template <class T> T zero();
template <> double zero<double>() { return 0.0; }
template <> float zero<float>() { return 0.0f; }
template <> int zero<int>() { return 0; }
template <> Vector2 zero<Vector2>() { return {0.0, 0.0}; }
template <> Vector3 zero<Vector3>() { return {0.0, 0.0, 0.0}; }
template <> fftw_complex zero<fftw_complex>() { return cx(0.0, 0.0); }

// ---- The element of a computed sum, formulated independently ----
template <class T> constexpr bool real_v =
    std::is_same<T, double>::value || std::is_same<T, float>::value || std::is_same<T, int>::value;

// A zero summed with +0.0 is +0.0; any other value is itself.
double plus_positive_zero(double x) { return x == 0.0 ? 0.0 : x; }

// Two reals in the arithmetic of P: ints wrap modulo 2^32; a float sum of two floats is their
// exact double sum rounded once to float.
template <class P, class A, class B> P real_sum(A a, B b) {
  if constexpr (std::is_same<P, int>::value) {
    const std::int64_t wide = std::int64_t(a) + std::int64_t(b);
    const std::uint32_t low = static_cast<std::uint32_t>(wide & 0xFFFFFFFFll);
    return low >= 0x80000000u ? static_cast<int>(std::int64_t(low) - 0x100000000ll)
                              : static_cast<int>(low);
  } else if constexpr (std::is_same<P, float>::value) {
    return static_cast<float>(double(static_cast<float>(a)) + double(static_cast<float>(b)));
  } else {
    return double(a) + double(b);
  }
}

template <class P, class A, class B>
P expected_element(const A& a, const B& b, bool second_is_array) {
  if constexpr (real_v<A> && real_v<B>) {
    return real_sum<P>(a, b);
  } else if constexpr (std::is_same<A, fftw_complex>::value &&
                       std::is_same<B, fftw_complex>::value) {
    return cx(a.re + b.re, a.im + b.im);
  } else if constexpr (std::is_same<A, fftw_complex>::value && real_v<B>) {
    return cx(a.re + double(b), second_is_array ? a.im : plus_positive_zero(a.im));
  } else if constexpr (real_v<A> && std::is_same<B, fftw_complex>::value) {
    return cx(double(a) + b.re, second_is_array ? plus_positive_zero(b.im) : b.im);
  } else if constexpr (std::is_same<A, Vector2>::value && std::is_same<B, Vector2>::value) {
    return Vector2{a.x + b.x, a.y + b.y};
  } else if constexpr (std::is_same<A, Vector3>::value && std::is_same<B, Vector3>::value) {
    return Vector3{a.x + b.x, a.y + b.y, a.z + b.z};
  } else if constexpr (std::is_same<A, Vector2>::value && real_v<B>) {
    return Vector2{a.x + double(b), a.y + double(b)};
  } else if constexpr (std::is_same<A, Vector3>::value && real_v<B>) {
    return Vector3{a.x + double(b), a.y + double(b), a.z + double(b)};
  } else {
    return zero<P>();  // never computed: the tables mark these pairs as not summed
  }
}

// ---- Arrays of the test ----

// This rank's share of an array of dims, from the block rule.
fentra_test::span local_part_of(const std::vector<int>& dims) {
  return fentra_test::block_rule(dims, size()).share_elements(rank());
}

template <class T> void make(da<T>& a, const std::vector<int>& dims, int salt) {
  a.da_create(dims, MPI_COMM_WORLD, 0);
  const fentra_test::span mine = local_part_of(dims);
  for (int i = 0; i < mine.count(); ++i) a.da_set(i, operand<T>(mine.first + i, salt));
}

template <class T> std::vector<T> local_elements(const da<T>& a) {
  std::vector<T> out;
  const int count = local_part_of(a.da_get_dimensions()).count();
  for (int i = 0; i < count; ++i) out.push_back(a.da_get_access(i));
  return out;
}

template <class T> bool all_same(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!same(a[i], b[i])) return false;
  return true;
}

// The result is laid out like the first operand: dimensions, communicator, split.
template <class P, class T> void expect_laid_out_like(const da<P>& r, const da<T>& u) {
  EXPECT_EQ(r.da_get_dimensions(), u.da_get_dimensions());
  EXPECT_EQ(r.da_size(), u.da_size());
  EXPECT_TRUE(r.da_comm == u.da_comm);
  EXPECT_EQ(r.da_local_slabs, u.da_local_slabs);
  for (int k = 0; k < size(); ++k)
    EXPECT_EQ(r.da_distribution(k), u.da_distribution(k)) << "rank " << k;
}

// One operand array of every element type, made once for a whole sweep over the pairs (each
// creation is collective and, with more ranks than cores, slow), with the local elements it
// started with.
template <class... Ts> struct operand_arrays {
  std::tuple<da<Ts>...> arrays;
  std::tuple<std::vector<Ts>...> initial;

  operand_arrays(const std::vector<int>& dims, int salt) {
    (make(std::get<da<Ts>>(arrays), dims, salt), ...);
    ((std::get<std::vector<Ts>>(initial) = local_elements(std::get<da<Ts>>(arrays))), ...);
  }
  template <class T> const da<T>& array() const { return std::get<da<T>>(arrays); }
  template <class T> const std::vector<T>& elements() const {
    return std::get<std::vector<T>>(initial);
  }
  template <class T> void expect_unchanged(const char* what) const {
    EXPECT_TRUE(all_same(local_elements(array<T>()), elements<T>())) << what << " changed";
  }
};
using operands = operand_arrays<double, float, int, Vector3, char, Vector2, fftw_complex>;

template <class T, class U>
void check_array_pair(const operands& firsts, const operands& seconds) {
  using P = typename promote_trait<T, U>::T_promote;
  const bool computed = array_pair_computed[index_of<T>][index_of<U>] == 'y';
  SCOPED_TRACE("da<" + type_name<T>() + "> + da<" + type_name<U>() + ">");
  const da<T>& u = firsts.array<T>();
  const da<U>& v = seconds.array<U>();
  const std::vector<T>& u_before = firsts.elements<T>();
  const std::vector<U>& v_before = seconds.elements<U>();
  mpi_counter::snapshot before;
  {
    fentra_test::stderr_capture err;
    const auto r = u + v;
    static_assert(std::is_same<decltype(r), const da<P>>::value, "result type");
    EXPECT_EQ(err.lines(), computed ? std::vector<std::string>{} : not_defined_lines);
    expect_laid_out_like(r, u);
    const std::vector<P> got = local_elements(r);
    std::vector<P> want;
    for (std::size_t i = 0; i < u_before.size(); ++i)
      want.push_back(computed ? expected_element<P>(u_before[i], v_before[i], true) : zero<P>());
    EXPECT_TRUE(all_same(got, want)) << "elements of rank " << rank();
  }
  fentra_test::expect_nothing_left(before, "after the sum");
  firsts.expect_unchanged<T>("first operand");
  seconds.expect_unchanged<U>("second operand");
}

template <class T, class U> void check_number_pair(const operands& firsts) {
  using P = typename promote_trait<T, U>::T_promote;
  const bool computed = number_pair_computed[index_of<T>][number_column<U>] == 'y';
  SCOPED_TRACE("da<" + type_name<T>() + "> + " + type_name<U>());
  const da<T>& u = firsts.array<T>();
  const std::vector<T>& u_before = firsts.elements<T>();
  const U s = number<U>();
  mpi_counter::snapshot before;
  {
    fentra_test::stderr_capture err;
    const auto r = u + s;
    static_assert(std::is_same<decltype(r), const da<P>>::value, "result type");
    EXPECT_EQ(err.lines(), computed ? std::vector<std::string>{} : not_defined_lines);
    expect_laid_out_like(r, u);
    std::vector<P> want;
    for (const T& a : u_before)
      want.push_back(computed ? expected_element<P>(a, s, false) : zero<P>());
    EXPECT_TRUE(all_same(local_elements(r), want)) << "elements of rank " << rank();
  }
  fentra_test::expect_nothing_left(before, "after the sum");
  firsts.expect_unchanged<T>("operand");
}

template <class T, class... Us>
void array_row(const operands& firsts, const operands& seconds, type_list<Us...>) {
  (check_array_pair<T, Us>(firsts, seconds), ...);
}
template <class T, class... Us> void number_row(const operands& firsts, type_list<Us...>) {
  (check_number_pair<T, Us>(firsts), ...);
}
template <class... Ts> void every_pair(const std::vector<int>& dims, type_list<Ts...>) {
  const operands firsts(dims, 0);
  const operands seconds(dims, 40);
  (array_row<Ts>(firsts, seconds, element_types{}), ...);
  (number_row<Ts>(firsts, number_types{}), ...);
}

// (n + 2, 3) gives every rank slabs; (2, 2) leaves ranks 2 and up without any.
// (n - 2, 3) leaves the last two ranks without slabs.
TEST(Sums, EveryPairOfElementTypesInBothForms) {
  const std::vector<std::vector<int>> shapes = {
      {size() + 2, 3}, {2, 2}, {std::max(2, size() - 2), 3}};
  for (const std::vector<int>& dims : shapes) {
    SCOPED_TRACE("dims (" + std::to_string(dims[0]) + ", " + std::to_string(dims[1]) + ")");
    every_pair(dims, element_types{});
  }
}

TEST(Sums, ArraysOfDifferentDimensionsGiveZerosShapedLikeTheFirst) {
  const std::vector<int> first{4, 3};
  // The first operands serve every second shape: each creation is collective and slow
  // when the ranks outnumber the cores.
  da<double> u;
  make(u, first, 0);
  da<int> i;
  make(i, first, 0);
  da<Vector2> w;
  make(w, first, 0);
  da<char> ch;
  make(ch, first, 0);
  da<Vector3> v3;
  make(v3, first, 0);
  for (const std::vector<int>& second : {std::vector<int>{12}, std::vector<int>{3, 4},
                                         std::vector<int>{4, 3, 1}, std::vector<int>{4, 2}}) {
    SCOPED_TRACE("second of " + std::to_string(second.size()) + " dims, first " +
                 std::to_string(second[0]));
    mpi_counter::snapshot before;
    {
      da<double> v;
      make(v, second, 1);
      da<fftw_complex> c;
      make(c, second, 1);
      da<Vector2> x;
      make(x, second, 1);
      da<char> ch2;
      make(ch2, second, 1);
      {
        fentra_test::stderr_capture err;
        const da<double> r = u + v;
        EXPECT_EQ(err.lines(), mismatch_lines);
        expect_laid_out_like(r, u);
        EXPECT_TRUE(
            all_same(local_elements(r), std::vector<double>(local_elements(u).size(), 0.0)));
      }
      {
        fentra_test::stderr_capture err;
        const da<fftw_complex> r = i + c;
        EXPECT_EQ(err.lines(), mismatch_lines);
        expect_laid_out_like(r, i);
        EXPECT_TRUE(all_same(local_elements(r), std::vector<fftw_complex>(local_elements(i).size(),
                                                                          zero<fftw_complex>())));
      }
      {
        fentra_test::stderr_capture err;
        const da<Vector2> r = w + x;
        EXPECT_EQ(err.lines(), mismatch_lines);
        expect_laid_out_like(r, w);
        EXPECT_TRUE(all_same(local_elements(r),
                             std::vector<Vector2>(local_elements(w).size(), zero<Vector2>())));
      }
      // Pairs without a sum never look at the second operand: only the two lines.
      {
        fentra_test::stderr_capture err;
        const da<int> r = ch + ch2;
        EXPECT_EQ(err.lines(), not_defined_lines);
        expect_laid_out_like(r, ch);
      }
      {
        fentra_test::stderr_capture err;
        const da<Vector2> r = v3 + x;
        EXPECT_EQ(err.lines(), not_defined_lines);
        expect_laid_out_like(r, v3);
      }
    }
    fentra_test::expect_nothing_left(before);
  }
}

// Fills this rank's share of a fresh array of dims with one value.
template <class T> void make_filled(da<T>& a, const std::vector<int>& dims, T value) {
  a.da_create(dims, MPI_COMM_WORLD, 0);
  const int count = local_part_of(dims).count();
  for (int i = 0; i < count; ++i) a.da_set(i, value);
}

template <class P, class T>
void expect_every_element(const da<P>& r, const da<T>& u, P value, const char* what) {
  expect_laid_out_like(r, u);
  EXPECT_TRUE(all_same(local_elements(r), std::vector<P>(local_elements(u).size(), value)))
      << what << " on rank " << rank() << ": first element "
      << (local_elements(r).empty() ? std::string("none")
                                    : ::testing::PrintToString(local_elements(r)[0]));
}

TEST(Sums, IntegersWrapAroundAndMixedRealsAddInThePromotedType) {
  const std::vector<int> dims{size() + 1, 2};
  mpi_counter::snapshot before;
  {
    struct int_case {
      int a, b, sum;
    };
    for (const int_case& c : {int_case{INT_MAX, 1, INT_MIN}, int_case{INT_MIN, -1, INT_MAX},
                              int_case{INT_MAX, INT_MAX, -2}}) {
      da<int> u, v;
      make_filled(u, dims, c.a);
      make_filled(v, dims, c.b);
      const da<int> by_array = u + v;
      expect_every_element(by_array, u, c.sum, "int array + int array");
      const da<int> by_number = u + c.b;
      expect_every_element(by_number, u, c.sum, "int array + int number");
    }
    // 16777217 is the first int a float cannot hold: converted to float it becomes
    // 16777216, and a float sum rounds to the float grid, where a double sum does not.
    const int big = 16777217;
    da<int> i;
    make_filled(i, dims, big);
    da<float> f;
    make_filled(f, dims, 0.5f);
    da<double> d;
    make_filled(d, dims, 0.5);
    const float big_as_float = static_cast<float>(big);
    const da<float> i_f = i + f;
    expect_every_element(i_f, i, big_as_float, "int + float arrays");
    const da<float> f_i = f + i;
    expect_every_element(f_i, f, big_as_float, "float + int arrays");
    const da<double> i_d = i + d;
    expect_every_element(i_d, i, 16777217.5, "int + double arrays");
    const da<double> d_i = d + i;
    expect_every_element(d_i, d, 16777217.5, "double + int arrays");
    const da<float> i_fn = i + 0.5f;
    expect_every_element(i_fn, i, big_as_float, "int array + float number");
  }
  fentra_test::expect_nothing_left(before);
}

TEST(Sums, ZeroImaginaryPartsKeepOrLoseTheirSignAsTheFormSays) {
  const std::vector<int> dims{size() + 2};
  const fftw_complex minus_zero_im = cx(2.0, -0.0);
  mpi_counter::snapshot before;
  {
    da<fftw_complex> c;
    make_filled(c, dims, minus_zero_im);
    da<double> d;
    make_filled(d, dims, 3.0);
    da<int> i;
    make_filled(i, dims, 4);
    // Complex array + real number, and real array + complex array: the imaginary part is
    // summed with +0.0. Complex array + real array, and real array + complex number: copied.
    expect_every_element(c + 1.0, c, cx(3.0, 0.0), "complex array + double number");
    expect_every_element(c + 1.0f, c, cx(3.0, 0.0), "complex array + float number");
    expect_every_element(c + 1, c, cx(3.0, 0.0), "complex array + int number");
    expect_every_element(d + c, d, cx(5.0, 0.0), "double array + complex array");
    expect_every_element(i + c, i, cx(6.0, 0.0), "int array + complex array");
    expect_every_element(c + d, c, cx(5.0, -0.0), "complex array + double array");
    expect_every_element(c + i, c, cx(6.0, -0.0), "complex array + int array");
    expect_every_element(d + minus_zero_im, d, cx(5.0, -0.0), "double array + complex number");
    expect_every_element(i + minus_zero_im, i, cx(6.0, -0.0), "int array + complex number");
    // Complex with complex adds both parts: -0.0 + -0.0 stays -0.0, -0.0 + +0.0 is +0.0.
    expect_every_element(c + c, c, cx(4.0, -0.0), "complex + complex arrays");
    expect_every_element(c + cx(1.0, 0.0), c, cx(3.0, 0.0), "complex array + complex number +0.0");
  }
  fentra_test::expect_nothing_left(before);
}

TEST(Sums, VectorsTakeTheirNumbersAndNothingElse) {
  const std::vector<int> dims{size() + 1, 2};
  mpi_counter::snapshot before;
  {
    da<Vector2> v2;
    make_filled(v2, dims, Vector2{1.0, -2.0});
    da<Vector3> v3;
    make_filled(v3, dims, Vector3{1.0, -2.0, 4.0});
    expect_every_element(v2 + 0.5f, v2, Vector2{1.5, -1.5}, "Vector2 + float 0.5");
    expect_every_element(v2 + 0.25, v2, Vector2{1.25, -1.75}, "Vector2 + double 0.25");
    expect_every_element(v3 + 0.25, v3, Vector3{1.25, -1.75, 4.25}, "Vector3 + double 0.25");
    fentra_test::stderr_capture err;
    expect_every_element(v3 + 0.5f, v3, zero<Vector3>(), "Vector3 + float 0.5");
    expect_every_element(v2 + 1, v2, zero<Vector2>(), "Vector2 + int 1");
    std::vector<std::string> twice = not_defined_lines;
    twice.insert(twice.end(), not_defined_lines.begin(), not_defined_lines.end());
    EXPECT_EQ(err.lines(), twice);
  }
  fentra_test::expect_nothing_left(before);
}

// A first operand whose first dimension is 0 gives an empty array of the promoted type.
TEST(Sums, FirstOperandWithoutSlabsGivesAnEmptyResult) {
  mpi_counter::snapshot before;
  {
    da<int> placeholder_i;
    da<float> placeholder_f;
    da<double> empty_d;
    empty_d.da_create({0, 3}, MPI_COMM_WORLD, 0);
    da<fftw_complex> empty_c;
    empty_c.da_create({0, 3}, MPI_COMM_WORLD, 0);
    da<char> placeholder_ch;
    fentra_test::stderr_capture err;
    const da<float> a = placeholder_i + placeholder_f;
    EXPECT_EQ(a.da_size(), 0);
    EXPECT_EQ(a.da_get_dimensions(), std::vector<int>{0});
    const da<fftw_complex> b = empty_d + empty_c;
    EXPECT_EQ(b.da_size(), 0);
    EXPECT_EQ(b.da_get_dimensions(), (std::vector<int>{0, 3}));
    const da<double> c = placeholder_i + 2.0;
    EXPECT_EQ(c.da_size(), 0);
    EXPECT_EQ(err.lines(), std::vector<std::string>{}) << "computed pairs with equal dimensions";
    const da<int> d = placeholder_ch + placeholder_ch;
    EXPECT_EQ(d.da_size(), 0);
    EXPECT_EQ(err.lines(), not_defined_lines);
    for (int k = 0; k < size(); ++k) {
      EXPECT_EQ(a.da_distribution_index(k)[1] - a.da_distribution_index(k)[0] + 1, 0);
      EXPECT_EQ(b.da_distribution_index(k)[1] - b.da_distribution_index(k)[0] + 1, 0);
    }
  }
  fentra_test::expect_nothing_left(before);
}

}  // namespace
