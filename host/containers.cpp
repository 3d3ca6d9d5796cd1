// Construction and destruction of the containers belong to the framework's core, and so do
// the attributes a Data hands out for names it does not store.
#include <memory>
#include <unordered_map>
#include <vector>

#include "framework/attribute/data.h"
#include "framework/attribute/list.h"
#include "host/unstored_attributes.h"

namespace {

using held_attributes = std::vector<std::unique_ptr<Attribute>>;

// Never destroyed: a Data with static storage may go after the static objects of this
// library.
std::unordered_map<const Data*, held_attributes>& unstored() {
  static auto* const held = new std::unordered_map<const Data*, held_attributes>();
  return *held;
}

}  // namespace

Attribute* new_unstored_attribute(const Data& owner) {
  held_attributes& held = unstored()[&owner];
  held.push_back(std::make_unique<Attribute>());
  return held.back().get();
}

void release_unstored_attributes(const Data& owner) {
  const auto found = unstored().find(&owner);
  if (found == unstored().end()) return;
  const held_attributes released = std::move(found->second);  // released as this goes
  unstored().erase(found);
}

std::size_t unstored_attributes_of(const Data& owner) {
  const auto found = unstored().find(&owner);
  return found == unstored().end() ? 0 : found->second.size();
}

Data::Data() = default;
Data::~Data() { release_unstored_attributes(*this); }

List::List() = default;
List::~List() = default;
