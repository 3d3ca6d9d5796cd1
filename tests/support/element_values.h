#ifndef FENTRA_TESTS_ELEMENT_VALUES_H
#define FENTRA_TESTS_ELEMENT_VALUES_H

#include <vector>

#include "framework/array/element_types.h"

namespace fentra_test {

// A distinct value for every global element index and element type.
template <class T> T value_at(int g);
template <> inline double value_at<double>(int g) { return 0.5 + g; }
template <> inline float value_at<float>(int g) { return 1.0f + 0.25f * g; }
template <> inline int value_at<int>(int g) { return 3 * g - 7; }
template <> inline char value_at<char>(int g) { return static_cast<char>('a' + g % 26); }
template <> inline Vector2 value_at<Vector2>(int g) { return {1.0 * g, -0.5 * g}; }
template <> inline Vector3 value_at<Vector3>(int g) { return {1.0 * g, g + 0.5, -2.0 * g}; }
template <> inline fftw_complex value_at<fftw_complex>(int g) { return {1.0 * g, 1.0 - g}; }

// Position of each element type among the alternatives of an attribute's value.
template <class T> inline constexpr int index_of = -1;
template <> inline constexpr int index_of<double> = 0;
template <> inline constexpr int index_of<float> = 1;
template <> inline constexpr int index_of<int> = 2;
template <> inline constexpr int index_of<Vector3> = 3;
template <> inline constexpr int index_of<char> = 4;
template <> inline constexpr int index_of<Vector2> = 5;
template <> inline constexpr int index_of<fftw_complex> = 6;

inline int product(const std::vector<int>& dims) {
  int p = 1;
  for (int d : dims) p *= d;
  return p;
}

}  // namespace fentra_test

#endif
