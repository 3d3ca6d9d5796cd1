#ifndef FENTRA_ARRAY_ELEMENT_SUM_H
#define FENTRA_ARRAY_ELEMENT_SUM_H

#include <type_traits>

#include "framework/array/element_types.h"
#include "framework/array/promote_trait.h"

// Which element-wise sums exist and how one element of a sum is formed.
namespace fentra_sum {

template <class T>
constexpr bool is_real = std::is_same<T, double>::value || std::is_same<T, float>::value ||
                         std::is_same<T, int>::value;
template <class T>
constexpr bool is_complex = std::is_same<T, fftw_complex>::value;
template <class T>
constexpr bool is_number = is_real<T> || is_complex<T>;

// Array + array: every pair of double, float, int and fftw_complex, and a vector type with
// itself. Nothing involving char is computed.
template <class T, class U>
constexpr bool array_sum_defined =
    (is_number<T> && is_number<U>) || (std::is_same<T, U>::value && fentra_promotion::is_vector<T>);

// Array + number: the number pairs as above; a Vector2 array takes a double or a float,
// a Vector3 array only a double.
template <class T, class U>
constexpr bool number_sum_defined =
    (is_number<T> && is_number<U>) ||
    (std::is_same<T, Vector2>::value && (std::is_same<U, double>::value || std::is_same<U, float>::value)) ||
    (std::is_same<T, Vector3>::value && std::is_same<U, double>::value);

enum class second_operand { array, number };

// Adds in P's arithmetic; int + int wraps in two's complement instead of overflowing.
template <class P, class T, class U>
P add_real(T a, U b) {
  if constexpr (std::is_same<P, int>::value)
    return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
  else
    return static_cast<P>(a) + static_cast<P>(b);
}

// One element of a defined sum. Real parts and vector components are computed in double.
// Where a complex operand meets a real one, the imaginary part is either copied unchanged
// (keeping the sign of a zero) or summed with +0.0 (turning -0.0 into +0.0), depending on
// which operand is complex and whether the second operand is an array or a number.
template <class P, second_operand Form, class T, class U>
P form_element(const T& a, const U& b) {
  if constexpr (is_real<T> && is_real<U>) {
    return add_real<P>(a, b);
  } else if constexpr (is_complex<T> && is_complex<U>) {
    return P{a.re + b.re, a.im + b.im};
  } else if constexpr (is_complex<T> && is_real<U>) {
    const double im = Form == second_operand::array ? a.im : a.im + 0.0;
    return P{a.re + static_cast<double>(b), im};
  } else if constexpr (is_real<T> && is_complex<U>) {
    const double im = Form == second_operand::array ? b.im + 0.0 : b.im;
    return P{static_cast<double>(a) + b.re, im};
  } else if constexpr (std::is_same<T, Vector2>::value && std::is_same<U, Vector2>::value) {
    return P{a.x + b.x, a.y + b.y};
  } else if constexpr (std::is_same<T, Vector3>::value && std::is_same<U, Vector3>::value) {
    return P{a.x + b.x, a.y + b.y, a.z + b.z};
  } else if constexpr (std::is_same<T, Vector2>::value) {
    const double s = static_cast<double>(b);
    return P{a.x + s, a.y + s};
  } else {
    static_assert(std::is_same<T, Vector3>::value, "no element rule for this pair");
    const double s = static_cast<double>(b);
    return P{a.x + s, a.y + s, a.z + s};
  }
}

}  // namespace fentra_sum

#endif
