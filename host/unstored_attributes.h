#ifndef FENTRA_HOST_UNSTORED_ATTRIBUTES_H
#define FENTRA_HOST_UNSTORED_ATTRIBUTES_H

#include <cstddef>

#include "framework/attribute/attribute.h"

class Data;

// The attributes a Data hands out for names it does not store (Data::get_attribute_pointer):
// each is new and without a value, and belongs to that Data, which releases it when it is
// destroyed (collectively, should a caller have given it a value). Callers never release
// one. Kept by the framework's core beside the class, whose members are fixed.

// A new attribute without a value, held for `owner`.
Attribute* new_unstored_attribute(const Data& owner);
// Releases every attribute held for `owner`.
void release_unstored_attributes(const Data& owner);
// How many attributes are held for `owner`.
std::size_t unstored_attributes_of(const Data& owner);

#endif
