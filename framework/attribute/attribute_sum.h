#ifndef FENTRA_ATTRIBUTE_ATTRIBUTE_SUM_H
#define FENTRA_ATTRIBUTE_ATTRIBUTE_SUM_H

#include <boost/variant.hpp>

#include "framework/attribute/attribute.h"

// A number that can be added to an attribute; the order fixes the indices 0 to 3.
typedef boost::variant<double, float, int, fftw_complex> Attribute_Scalar;

// Adds whatever two arrays, or an array and a number, two attributes hold: 49 array pairs
// and 28 array-number pairs, all from the two templates below. The result type follows
// promote_trait; pairs without a sum give zeros (and say so).
struct Attribute_plusII_visitor : boost::static_visitor<Attribute_Array> {
  // The element-wise sum u + v.
  template <class T, class U>
  Attribute_Array operator()(da<T>& u, da<U>& v) const {
    Attribute_Array result;
    result = u + v;
    return result;
  }

  // The sum u + s at every element.
  template <class T, class U>
  Attribute_Array operator()(da<T>& u, U& s) const {
    Attribute_Array result;
    result = u + s;
    return result;
  }
};

// Element-wise sums. The result has an empty name, the first operand's Context and the
// promoted element type. An operand without a value is reported and gives a result
// without a value.
Attribute operator+(Attribute& a, Attribute& b);
// a + s at every element, s promoted like an array of its type; as the sum of two
// attributes otherwise.
Attribute operator+(Attribute& a, Attribute_Scalar s);

#endif
