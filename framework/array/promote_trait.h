#ifndef FENTRA_ARRAY_PROMOTE_TRAIT_H
#define FENTRA_ARRAY_PROMOTE_TRAIT_H

#include <type_traits>

#include "framework/array/element_types.h"

namespace fentra_promotion {

template <class T>
constexpr bool is_vector = std::is_same<T, Vector2>::value || std::is_same<T, Vector3>::value;

// Order of the scalar element types: the later of two wins.
template <class T> struct scalar_rank;
template <> struct scalar_rank<char> { static constexpr int value = 0; };
template <> struct scalar_rank<int> { static constexpr int value = 1; };
template <> struct scalar_rank<float> { static constexpr int value = 2; };
template <> struct scalar_rank<double> { static constexpr int value = 3; };
template <> struct scalar_rank<fftw_complex> { static constexpr int value = 4; };

template <class T, class U, bool AnyVector = is_vector<T> || is_vector<U>>
struct promote;

// A vector type wins over every other type; of two vector types the second operand's wins.
template <class T, class U>
struct promote<T, U, true> {
  using type = typename std::conditional<is_vector<U>, U, T>::type;
};

// Otherwise the later type in char, int, float, double, fftw_complex wins; char with char
// gives int.
template <class T, class U>
struct promote<T, U, false> {
  using later = typename std::conditional<(scalar_rank<T>::value >= scalar_rank<U>::value), T, U>::type;
  using type = typename std::conditional<std::is_same<later, char>::value, int, later>::type;
};

template <class T>
constexpr bool is_element = is_vector<T> || std::is_same<T, char>::value ||
                            std::is_same<T, int>::value || std::is_same<T, float>::value ||
                            std::is_same<T, double>::value || std::is_same<T, fftw_complex>::value;

}  // namespace fentra_promotion

// The element type of the sum of an array of T (first operand) and an array or number of U,
// for the seven element types. For other types there is no T_promote, so that overloads
// using it drop out quietly.
template <class T, class U, class = void>
struct promote_trait {};

template <class T, class U>
struct promote_trait<T, U,
                     typename std::enable_if<fentra_promotion::is_element<T> &&
                                             fentra_promotion::is_element<U>>::type> {
  typedef typename fentra_promotion::promote<T, U>::type T_promote;
};

#endif
