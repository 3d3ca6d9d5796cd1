// The element type of a sum, promote_trait<T,U>::T_promote, for all 49 ordered pairs of
// element types, written out as the table of the array sums (rows: first operand). The
// same table fixes the type that both forms of operator+ return, and the result array
// must really be created with the promoted element type (its MPI element size).
#include <gtest/gtest.h>
#include <mpi.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/array/da.h"
#include "tests/support/element_values.h"
#include "tests/support/test_support.h"

namespace {

using cplx = fftw_complex;

template <class T, class U, class P> constexpr bool promotes_to =
    std::is_same<typename promote_trait<T, U>::T_promote, P>::value;

template <class T, class U, class P> constexpr bool array_sum_gives =
    std::is_same<decltype(std::declval<const da<T>&>() + std::declval<const da<U>&>()),
                 da<P>>::value;

template <class T, class U, class P> constexpr bool number_sum_gives =
    std::is_same<decltype(std::declval<const da<T>&>() + std::declval<U>()), da<P>>::value;

#define PROMOTES(T, U, P)                                                          \
  static_assert(promotes_to<T, U, P>, "promote_trait<" #T ", " #U "> is not " #P); \
  static_assert(array_sum_gives<T, U, P>, "da<" #T "> + da<" #U "> is not da<" #P ">")

// The number form exists for the four number types double, float, int, fftw_complex.
#define PROMOTES_WITH_NUMBER(T, U, P) \
  PROMOTES(T, U, P);                  \
  static_assert(number_sum_gives<T, U, P>, "da<" #T "> + " #U " is not da<" #P ">")

PROMOTES_WITH_NUMBER(double, double, double);
PROMOTES_WITH_NUMBER(double, float, double);
PROMOTES_WITH_NUMBER(double, int, double);
PROMOTES(double, Vector3, Vector3);
PROMOTES(double, char, double);
PROMOTES(double, Vector2, Vector2);
PROMOTES_WITH_NUMBER(double, cplx, cplx);

PROMOTES_WITH_NUMBER(float, double, double);
PROMOTES_WITH_NUMBER(float, float, float);
PROMOTES_WITH_NUMBER(float, int, float);
PROMOTES(float, Vector3, Vector3);
PROMOTES(float, char, float);
PROMOTES(float, Vector2, Vector2);
PROMOTES_WITH_NUMBER(float, cplx, cplx);

PROMOTES_WITH_NUMBER(int, double, double);
PROMOTES_WITH_NUMBER(int, float, float);
PROMOTES_WITH_NUMBER(int, int, int);
PROMOTES(int, Vector3, Vector3);
PROMOTES(int, char, int);
PROMOTES(int, Vector2, Vector2);
PROMOTES_WITH_NUMBER(int, cplx, cplx);

PROMOTES_WITH_NUMBER(Vector3, double, Vector3);
PROMOTES_WITH_NUMBER(Vector3, float, Vector3);
PROMOTES_WITH_NUMBER(Vector3, int, Vector3);
PROMOTES(Vector3, Vector3, Vector3);
PROMOTES(Vector3, char, Vector3);
PROMOTES(Vector3, Vector2, Vector2);
PROMOTES_WITH_NUMBER(Vector3, cplx, Vector3);

PROMOTES_WITH_NUMBER(char, double, double);
PROMOTES_WITH_NUMBER(char, float, float);
PROMOTES_WITH_NUMBER(char, int, int);
PROMOTES(char, Vector3, Vector3);
PROMOTES(char, char, int);
PROMOTES(char, Vector2, Vector2);
PROMOTES_WITH_NUMBER(char, cplx, cplx);

PROMOTES_WITH_NUMBER(Vector2, double, Vector2);
PROMOTES_WITH_NUMBER(Vector2, float, Vector2);
PROMOTES_WITH_NUMBER(Vector2, int, Vector2);
PROMOTES(Vector2, Vector3, Vector3);
PROMOTES(Vector2, char, Vector2);
PROMOTES(Vector2, Vector2, Vector2);
PROMOTES_WITH_NUMBER(Vector2, cplx, Vector2);

PROMOTES_WITH_NUMBER(cplx, double, cplx);
PROMOTES_WITH_NUMBER(cplx, float, cplx);
PROMOTES_WITH_NUMBER(cplx, int, cplx);
PROMOTES(cplx, Vector3, Vector3);
PROMOTES(cplx, char, cplx);
PROMOTES(cplx, Vector2, Vector2);
PROMOTES_WITH_NUMBER(cplx, cplx, cplx);

#undef PROMOTES_WITH_NUMBER
#undef PROMOTES

// Bytes of one element of each type, in the order double, float, int, Vector3, char,
// Vector2, fftw_complex, and the bytes of the promoted element of every pair, rows first
// operand, from the table above.
const int promoted_bytes[7][7] = {
    {8, 8, 8, 24, 8, 16, 16},      // double
    {8, 4, 4, 24, 4, 16, 16},      // float
    {8, 4, 4, 24, 4, 16, 16},      // int
    {24, 24, 24, 24, 24, 16, 24},  // Vector3
    {8, 4, 4, 24, 4, 16, 16},      // char
    {16, 16, 16, 24, 16, 16, 16},  // Vector2
    {16, 16, 16, 24, 16, 16, 16},  // fftw_complex
};

using fentra_test::index_of;

using fentra_test::element_types;
using fentra_test::type_list;
using fentra_test::type_name;

struct sum_record {
  std::string pair;
  int element_bytes;
  int expected_bytes;
  int size;
};

template <class T, class U> void sum_pair(std::vector<sum_record>& out) {
  da<T> u;
  u.da_create({3, 2}, MPI_COMM_WORLD, 0);
  da<U> v;
  v.da_create({3, 2}, MPI_COMM_WORLD, 0);
  fentra_test::stderr_capture quiet;  // the pairs without a sum report so
  const auto r = u + v;
  out.push_back({type_name<T>() + " + " + type_name<U>(), r.da_element_size,
                 promoted_bytes[index_of<T>][index_of<U>], r.da_size()});
}

template <class T, class... Us> void sum_row(std::vector<sum_record>& out, type_list<Us...>) {
  (sum_pair<T, Us>(out), ...);
}

template <class... Ts> std::vector<sum_record> sum_all(type_list<Ts...> types) {
  std::vector<sum_record> out;
  (sum_row<Ts>(out, types), ...);
  return out;
}

TEST(Promotion, EverySumMakesAnArrayOfThePromotedElementType) {
  const std::vector<sum_record> records = sum_all(element_types{});
  ASSERT_EQ(records.size(), 49u);
  for (const sum_record& r : records) {
    EXPECT_EQ(r.element_bytes, r.expected_bytes) << r.pair;
    EXPECT_EQ(r.size, 6) << r.pair;
  }
}

}  // namespace
