#include <vector>

#include "framework/attribute/data.h"
#include "framework/attribute/list.h"
#include "host/unstored_attributes.h"

Attribute* Data::get_attribute_pointer(std::string name) {
  auto entry = attributes.find(name);
  if (entry == attributes.end()) return new_unstored_attribute(*this);
  return &entry->second;
}

namespace {

// The list adopts the attribute's grid only when the list's own grid is one-dimensional
// with 2 points and the attribute's grid is not one-dimensional.
bool list_adopts_grid(const Context& list_context, const Context& attribute_context) {
  if (list_context.get_n_grid_points().size() != 1) return false;
  if (list_context.get_n_grid_points()[0] != 2) return false;
  return attribute_context.get_n_grid_points().size() != 1;
}

}  // namespace

int List::add_attribute(std::string name, Attribute& attribute) {
  if (!attribute.name.empty())
    fentra_report("WARNING: Name changed but this Attribute already had a name: " + attribute.name);
  attribute.name = name;
  if (list_adopts_grid(context, *attribute.context))
    context = *attribute.context;
  else
    point_to_context(attribute, &context);
  attributes.insert(std::make_pair(name, Attribute(attribute)));
  return 0;
}
