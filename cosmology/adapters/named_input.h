#ifndef FENTRA_COSMOLOGY_NAMED_INPUT_H
#define FENTRA_COSMOLOGY_NAMED_INPUT_H

#include <string>

#include "framework/attribute/list.h"
#include "framework/report.h"

// The input lookup and the messages shared by every List form of the cosmology operations.
namespace named_input {

// The input of a named operation: the attribute stored under `input`, or else the first
// one in name order. Every rank holds the same list, so every rank takes the same branch.
inline Attribute* select(List* list, const std::string& input, const char* operation) {
  if (list == nullptr || list->attributes.empty()) {
    fentra_report(std::string("ERROR in ") + operation + ":the list holds no attribute, nothing computed");
    return nullptr;
  }
  if (list->attributes.find(input) != list->attributes.end())
    return list->get_attribute_pointer(input);
  return &list->attributes[list->attributes.begin()->first];
}

// A list keeps what it holds under a name; say so rather than pretend the result was stored.
inline void warn_if_name_taken(const List& list, const std::string& output) {
  if (list.attributes.count(output) != 0)
    fentra_report("WARNING: output name already in use, result not stored: " + output);
}

}  // namespace named_input

#endif
