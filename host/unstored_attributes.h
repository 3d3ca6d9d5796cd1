#ifndef FENTRA_HOST_UNSTORED_ATTRIBUTES_H
#define FENTRA_HOST_UNSTORED_ATTRIBUTES_H

#include <cstddef>

class Attribute;
class Data;

// The attributes a Data hands out for names it does not store (Data::get_attribute_pointer):
// each is new and without a value, and its caller owns it and may delete it. One that is
// still alive when its Data is destroyed is released then (collectively, should a caller
// have given it a value), so that callers who never delete one leak nothing. Kept by the
// framework's core beside the class, whose members are fixed.

// A new attribute without a value, held for `owner` until it is deleted.
Attribute* new_unstored_attribute(const Data& owner);
// Called by every Attribute as it is destroyed: one the caller deleted is held no longer.
void forget_unstored_attribute(const Attribute* attribute);
// Releases every attribute still held for `owner`.
void release_unstored_attributes(const Data& owner);
// How many attributes are held for `owner`.
std::size_t unstored_attributes_of(const Data& owner);

#endif
