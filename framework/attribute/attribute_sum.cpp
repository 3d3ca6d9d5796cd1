#include "framework/attribute/attribute_sum.h"

namespace {

bool operands_hold_values(const Attribute& a, const Attribute* b) {
  if (a.data != nullptr && (b == nullptr || b->data != nullptr)) return true;
  fentra_report("ERROR in operator+:operand holds no value, result holds no value");
  return false;
}

// The result shares the first operand's Context; the one its default construction made is
// held by nobody else and goes.
void adopt_context(Attribute& result, const Attribute& first) {
  point_to_context(result, first.context);
}

}  // namespace

Attribute operator+(Attribute& a, Attribute& b) {
  Attribute c;
  if (!operands_hold_values(a, &b)) return c;
  Attribute_Array w;
  assign_attribute_array(w, *b.data);  // an independent copy of the second operand
  {
    Attribute_Array r = boost::apply_visitor(Attribute_plusII_visitor(), *a.data, w);
    c.set_attribute(r);
  }
  adopt_context(c, a);
  return c;
}

Attribute operator+(Attribute& a, Attribute_Scalar s) {
  Attribute c;
  if (!operands_hold_values(a, nullptr)) return c;
  {
    Attribute_Array r = boost::apply_visitor(Attribute_plusII_visitor(), *a.data, s);
    c.set_attribute(r);
  }
  adopt_context(c, a);
  return c;
}
