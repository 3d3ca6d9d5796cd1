#include "cosmology/cosmology.h"
#include "framework/attribute/attribute_sum.h"
#include "host/attribute_arithmetic.h"

namespace {

// The two sums, element by element with the arrays' own + (the one the attribute sums
// apply, with the same promotion), building the sum's array directly into the result.
// The attribute sums give the same elements, but first copy their second operand and
// then copy the sum twice more, each copy a collective window creation and a pass over
// the elements.
struct number_sum : boost::static_visitor<Attribute_Array> {
  double number;
  explicit number_sum(double x) : number(x) {}
  template <class T>
  Attribute_Array operator()(const da<T>& u) const {
    return Attribute_Array(u + number);
  }
};

struct array_sum : boost::static_visitor<Attribute_Array> {
  template <class T, class U>
  Attribute_Array operator()(const da<T>& u, const da<U>& v) const {
    return Attribute_Array(u + v);
  }
};

// A sum's attribute: an empty name and the first operand's Context, as the attribute
// sums give.
Attribute sum_attribute(Attribute_Array&& sum, const Attribute& first) {
  Attribute result;
  point_to_context(result, first.context);  // the default one goes
  result.data = new Attribute_Array(std::move(sum));
  result.type = held_type(*result.data);
  return result;
}

// S1 = M + L. An operand without a value goes to the attribute sum, which reports it.
Attribute plus_number(Attribute& m, double l) {
  if (m.data == nullptr) return m + Attribute_Scalar(l);
  return sum_attribute(boost::apply_visitor(number_sum(l), *m.data), m);
}

// S2 = S1 + K.
Attribute plus_array(Attribute& s1, Attribute& k) {
  if (s1.data == nullptr || k.data == nullptr) return s1 + k;
  return sum_attribute(boost::apply_visitor(array_sum(), *s1.data, *k.data), s1);
}

}  // namespace

// H(a) = 100 * sqrt((Omega_m / a^3 + Omega_Lambda) + Omega_k / a^2), element-wise, with no
// element loop of its own. The order of the steps fixes which distributed arrays exist at
// once and the order of the collective calls; the intermediates are released in reverse
// order of their making: R, S2, S1, M, A3, L, K, A2. Windows per call: two for each of the
// eight arrays made (a placeholder and the array itself), of which the result survives.
Attribute cosmology::hubble(Attribute& a) {
  const double omega_k = (1.0 - omega_matter) - omega_lambda;
  Attribute a2 = pow(a, 2.0);
  Attribute k = omega_k / a2;
  const double l = omega_lambda;
  Attribute a3 = pow(a, 3.0);
  Attribute m = omega_matter / a3;
  Attribute s1 = plus_number(m, l);
  Attribute s2 = plus_array(s1, k);
  Attribute r = sqrt(s2);
  return 100.0 * r;
}
