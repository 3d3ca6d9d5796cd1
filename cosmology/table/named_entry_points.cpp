/*
 * Computes distances or growth from a List entry found by name and stores the result in that List;
 * a null selection returns null with nothing stored.
 */
#include <mpi.h>

#include <string>

#include "cosmology/cosmology.h"
#include "cosmology/adapters/named_input.h"

Attribute* cosmology::redshift_to_distance(List* list, std::string input, std::string output,
                                           int distance_type, int h_units) {
  Attribute* source = named_input::select(list, input, "redshift_to_distance");
  if (source == nullptr) return nullptr;
  Attribute* computed = redshift_to_distance(*source, distance_type, h_units);
  Attribute local(*computed);
  // The caller owns the returned heap object, released once copied.
  delete computed;
  // Must precede the insertion, which itself takes the name.
  named_input::warn_if_name_taken(*list, output);
  list->add_attribute(output, local);
  return list->get_attribute_pointer(output);
}

Attribute* cosmology::redshift_to_growth(List* list, std::string input, std::string output) {
  Attribute* source = named_input::select(list, input, "redshift_to_growth");
  if (source == nullptr) return nullptr;
  Attribute local = redshift_to_growth(*source);
  named_input::warn_if_name_taken(*list, output);
  list->add_attribute(output, local);
  // No rank returns before all have stored the result.
  MPI_Barrier(FENTRA_COMM);
  return list->get_attribute_pointer(output);
}
