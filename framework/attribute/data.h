#ifndef FENTRA_ATTRIBUTE_DATA_H
#define FENTRA_ATTRIBUTE_DATA_H

#include <map>
#include <string>

#include "framework/attribute/attribute.h"

// A container of named attributes, ordered by name (byte-wise). Made and destroyed by the
// host framework.
class Data {
 public:
  std::map<std::string, Attribute> attributes;

  Data();
  virtual ~Data();

  // The attribute stored under name; for a missing name a new attribute without a value,
  // not stored, that this Data keeps until it is destroyed (host/unstored_attributes.h):
  // the caller does not release it. Local, no MPI call.
  Attribute* get_attribute_pointer(std::string name);
};

#endif
