/*
 * Converts an attribute looked up by name in a List and adds the result to the same List under the
 * output name. A null or empty list gives a null pointer before anything is computed. Otherwise
 * the result is held in a local attribute, added, and the returned pointer is looked up afresh by
 * output name.
 */
#include <mpi.h>

#include <string>

#include "cosmology/cosmology.h"

// The List forms of the precise operations, with the input lookup and the messages of the
// table forms' List forms.
namespace {

Attribute* select_input(List* list, const std::string& input, const char* operation) {
  if (list == nullptr || list->attributes.empty()) {
    fentra_report(std::string("ERROR in ") + operation + ":the list holds no attribute, nothing computed");
    return nullptr;
  }
  if (list->attributes.find(input) != list->attributes.end())
    return list->get_attribute_pointer(input);
  // An unknown name is no error: the list's first attribute is converted instead, without a
  // message.
  return &list->attributes[list->attributes.begin()->first];
}

// Must run before add_attribute, after which the new entry itself could trigger the warning.
void warn_if_name_taken(const List& list, const std::string& output) {
  if (list.attributes.count(output) != 0)
    fentra_report("WARNING: output name already in use, result not stored: " + output);
}

}  // namespace

Attribute* cosmology::redshift_to_distance_precise(List* list, std::string input,
                                                   std::string output, int distance_type,
                                                   int h_units) {
  Attribute* source = select_input(list, input, "redshift_to_distance_precise");
  if (source == nullptr) return nullptr;
  Attribute* computed = redshift_to_distance_precise(*source, distance_type, h_units);
  Attribute local(std::move(*computed));
  delete computed;
  warn_if_name_taken(*list, output);
  list->add_attribute(output, local);
  return list->get_attribute_pointer(output);
}

Attribute* cosmology::redshift_to_growth_precise(List* list, std::string input,
                                                 std::string output, int normalisation) {
  Attribute* source = select_input(list, input, "redshift_to_growth_precise");
  if (source == nullptr) return nullptr;
  Attribute local = redshift_to_growth_precise(*source, normalisation);
  warn_if_name_taken(*list, output);
  list->add_attribute(output, local);
  // Every rank must get here, so the ranks must agree on whether the list is empty.
  MPI_Barrier(FENTRA_COMM);
  return list->get_attribute_pointer(output);
}
