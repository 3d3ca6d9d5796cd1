#include <mpi.h>

#include <string>

#include "cosmology/cosmology.h"

namespace {

// The input of a named operation: the attribute stored under `input`, or else the first
// one in name order. Every rank holds the same list, so every rank takes the same branch.
Attribute* select_input(List* list, const std::string& input, const char* operation) {
  if (list == nullptr || list->attributes.empty()) {
    fentra_report(std::string("ERROR in ") + operation + ":the list holds no attribute, nothing computed");
    return nullptr;
  }
  if (list->attributes.find(input) != list->attributes.end())
    return list->get_attribute_pointer(input);
  return &list->attributes[list->attributes.begin()->first];
}

// A list keeps what it holds under a name; say so rather than pretend the result was stored.
void warn_if_name_taken(const List& list, const std::string& output) {
  if (list.attributes.count(output) != 0)
    fentra_report("WARNING: output name already in use, result not stored: " + output);
}

}  // namespace

Attribute* cosmology::redshift_to_distance(List* list, std::string input, std::string output,
                                           int distance_type, int h_units) {
  Attribute* source = select_input(list, input, "redshift_to_distance");
  if (source == nullptr) return nullptr;
  Attribute* computed = redshift_to_distance(*source, distance_type, h_units);
  Attribute local(*computed);
  delete computed;
  warn_if_name_taken(*list, output);
  list->add_attribute(output, local);
  return list->get_attribute_pointer(output);
}

Attribute* cosmology::redshift_to_growth(List* list, std::string input, std::string output) {
  Attribute* source = select_input(list, input, "redshift_to_growth");
  if (source == nullptr) return nullptr;
  Attribute local = redshift_to_growth(*source);
  warn_if_name_taken(*list, output);
  list->add_attribute(output, local);
  MPI_Barrier(FENTRA_COMM);
  return list->get_attribute_pointer(output);
}
