/*
 * Looks an input up by name in a List, runs the matching Attribute overload on it and files the
 * result under the output name, returning the list's pointer to it, or null with nothing added
 * when the lookup fails.
 */
#include <mpi.h>

#include <string>

#include "cosmology/cosmology.h"
#include "cosmology/adapters/named_input.h"

// The List forms of the precise operations, with the input lookup and the messages of the
// table forms' List forms.

Attribute* cosmology::redshift_to_distance_precise(List* list, std::string input,
                                                   std::string output, int distance_type,
                                                   int h_units) {
  Attribute* source = named_input::select(list, input, "redshift_to_distance_precise");
  if (source == nullptr) return nullptr;
  Attribute* computed = redshift_to_distance_precise(*source, distance_type, h_units);
  Attribute local(std::move(*computed));
  // The overload returns a heap object that this function owns; its contents have passed to local,
  // so it is freed here.
  delete computed;
  named_input::warn_if_name_taken(*list, output);
  list->add_attribute(output, local);
  // Asked of the list, because local is destroyed on return.
  return list->get_attribute_pointer(output);
}

Attribute* cosmology::redshift_to_growth_precise(List* list, std::string input,
                                                 std::string output, int normalisation) {
  Attribute* source = named_input::select(list, input, "redshift_to_growth_precise");
  if (source == nullptr) return nullptr;
  Attribute local = redshift_to_growth_precise(*source, normalisation);
  named_input::warn_if_name_taken(*list, output);
  list->add_attribute(output, local);
  MPI_Barrier(FENTRA_COMM);
  return list->get_attribute_pointer(output);
}
