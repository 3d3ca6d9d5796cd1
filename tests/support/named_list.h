#ifndef FENTRA_TESTS_NAMED_LIST_H
#define FENTRA_TESTS_NAMED_LIST_H

// Filling a List with named attributes and finding what it stores, for the tests of the
// named-attribute (List) forms of the operations.
#include <string>
#include <vector>

#include "framework/attribute/list.h"
#include "tests/support/attribute_io.h"

namespace fentra_test {

// Collective: stores an attribute holding `values` under `name` (a name already stored
// keeps its attribute, as List::add_attribute does).
inline void add_named(List& list, const std::string& name, const std::vector<double>& values) {
  Attribute a = make_attribute(values);
  list.add_attribute(name, a);
}

// The attribute the list stores under `name`, or null.
inline Attribute* stored(List& list, const std::string& name) {
  auto entry = list.attributes.find(name);
  return entry == list.attributes.end() ? nullptr : &entry->second;
}

}  // namespace fentra_test

#endif
