#ifndef FENTRA_TESTS_ELEMENT_VALUES_H
#define FENTRA_TESTS_ELEMENT_VALUES_H

// The seven element types as the tests see them: one value generator, their names, their
// positions in an attribute's value and their type tags, and type lists to sweep over.
// Written out here independently of the library's own mappings.
#include <string>
#include <type_traits>
#include <vector>

#include "framework/array/element_types.h"
#include "framework/attribute/attribute_array.h"

namespace fentra_test {

// A distinct value for every global element index and element type; neighbouring indices
// always differ, also for char (printable, repeating every 90).
template <class T> T value_at(int g);
template <> inline double value_at<double>(int g) { return 0.5 + g; }
template <> inline float value_at<float>(int g) { return 1.0f + 0.25f * g; }
template <> inline int value_at<int>(int g) { return 3 * g - 7; }
template <> inline char value_at<char>(int g) { return static_cast<char>(33 + (g % 90 + 90) % 90); }
template <> inline Vector2 value_at<Vector2>(int g) { return {1.0 * g, -0.5 * g}; }
template <> inline Vector3 value_at<Vector3>(int g) { return {1.0 * g, g + 0.5, -2.0 * g}; }
template <> inline fftw_complex value_at<fftw_complex>(int g) { return {1.0 * g, 1.0 - g}; }

// Values of another family for the same index: salt tells two arrays of a test apart.
constexpr int salt_stride = 1000;  // not a multiple of 90, so chars differ too
template <class T> T value_at(int g, int salt) { return value_at<T>(g + salt_stride * salt); }

// Position of each element type among the alternatives of an attribute's value.
template <class T> inline constexpr int index_of = -1;
template <> inline constexpr int index_of<double> = 0;
template <> inline constexpr int index_of<float> = 1;
template <> inline constexpr int index_of<int> = 2;
template <> inline constexpr int index_of<Vector3> = 3;
template <> inline constexpr int index_of<char> = 4;
template <> inline constexpr int index_of<Vector2> = 5;
template <> inline constexpr int index_of<fftw_complex> = 6;

// Names in the order of index_of.
inline const char* const type_names[7] = {"double", "float",   "int",         "Vector3",
                                          "char",   "Vector2", "fftw_complex"};
template <class T> std::string type_name() { return type_names[index_of<T>]; }

// The type tag of each element type.
template <class T> inline constexpr Attribute_Data_Type tag_of = TYPE_NONE;
template <> inline constexpr Attribute_Data_Type tag_of<int> = TYPE_INT;
template <> inline constexpr Attribute_Data_Type tag_of<float> = TYPE_FLOAT;
template <> inline constexpr Attribute_Data_Type tag_of<double> = TYPE_DOUBLE;
template <> inline constexpr Attribute_Data_Type tag_of<char> = TYPE_CHAR;
template <> inline constexpr Attribute_Data_Type tag_of<fftw_complex> = TYPE_FFTW_COMPLEX;
template <> inline constexpr Attribute_Data_Type tag_of<Vector2> = TYPE_VECTOR2;
template <> inline constexpr Attribute_Data_Type tag_of<Vector3> = TYPE_VECTOR3;

template <class T>
constexpr bool is_composite = std::is_same<T, Vector2>::value || std::is_same<T, Vector3>::value ||
                              std::is_same<T, fftw_complex>::value;

// Type lists for sweeps: every element type in the order of index_of, and the four number
// types that can be added to an array.
template <class... Ts> struct type_list {};
using element_types = type_list<double, float, int, Vector3, char, Vector2, fftw_complex>;
using number_types = type_list<double, float, int, fftw_complex>;

// Calls f(T{}) for every T of the list, in order.
template <class... Ts, class F> void for_each_type(type_list<Ts...>, F f) { (f(Ts{}), ...); }

inline int product(const std::vector<int>& dims) {
  int p = 1;
  for (int d : dims) p *= d;
  return p;
}

}  // namespace fentra_test

#endif
