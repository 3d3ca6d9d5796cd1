#ifndef FENTRA_ATTRIBUTE_ATTRIBUTE_ARRAY_H
#define FENTRA_ATTRIBUTE_ATTRIBUTE_ARRAY_H

#include <boost/variant.hpp>

#include "framework/array/da.h"

// The value of an attribute: one distributed array of one of the seven element types.
// The order fixes the alternatives' indices 0 to 6.
typedef boost::variant<da<double>, da<float>, da<int>, da<Vector3>, da<char>, da<Vector2>,
                       da<fftw_complex>>
    Attribute_Array;

// The tag of the held element type; its numbering is its own, not the variant's.
enum Attribute_Data_Type {
  TYPE_NONE = 0,          // no value, or an element type of none of the seven
  TYPE_INT = 1,           // da<int>
  TYPE_FLOAT = 2,         // da<float>
  TYPE_DOUBLE = 3,        // da<double>
  TYPE_CHAR = 4,          // da<char>
  TYPE_FFTW_COMPLEX = 5,  // da<fftw_complex>
  TYPE_VECTOR2 = 6,       // da<Vector2>
  // da<Vector3>
  TYPE_VECTOR3 = 7
};

// The tag of element type T; only the argument's type matters.
template <class T>
Attribute_Data_Type find_type(T) {
  if constexpr (std::is_same<T, int>::value) return TYPE_INT;
  else if constexpr (std::is_same<T, float>::value) return TYPE_FLOAT;
  else if constexpr (std::is_same<T, double>::value) return TYPE_DOUBLE;
  else if constexpr (std::is_same<T, char>::value) return TYPE_CHAR;
  else if constexpr (std::is_same<T, fftw_complex>::value) return TYPE_FFTW_COMPLEX;
  else if constexpr (std::is_same<T, Vector2>::value) return TYPE_VECTOR2;
  else if constexpr (std::is_same<T, Vector3>::value) return TYPE_VECTOR3;
  else return TYPE_NONE;
}

// The tag of the array an Attribute_Array holds.
struct Attribute_type_visitor : boost::static_visitor<Attribute_Data_Type> {
  // The tag of da<T>.
  template <class T>
  Attribute_Data_Type operator()(const da<T>&) const {
    return find_type(T{});
  }
};

// The tag of the array value holds.
inline Attribute_Data_Type held_type(const Attribute_Array& value) {
  return boost::apply_visitor(Attribute_type_visitor(), value);
}

// target = value with the array semantics of da<T>: the same alternative is assigned
// (a local copy when the shapes match); another alternative first releases the held array
// and then copies value's array in, so the two never exist at once.
inline void assign_attribute_array(Attribute_Array& target, const Attribute_Array& value) {
  if (target.which() != value.which())
    boost::apply_visitor([](auto& held) { held.da_free(); }, target);
  target = value;
}

#endif
