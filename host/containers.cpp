// Construction and destruction of the containers belong to the framework's core, and so do
// the attributes a Data hands out for names it does not store.
#include <memory>
#include <unordered_map>
#include <vector>

#include "framework/attribute/data.h"
#include "framework/attribute/list.h"
#include "host/unstored_attributes.h"

namespace {

// Never destroyed: a Data with static storage may go after the static objects of this
// library.
std::unordered_map<const Attribute*, const Data*>& unstored() {
  static auto* const held = new std::unordered_map<const Attribute*, const Data*>();
  return *held;
}

}  // namespace

Attribute* new_unstored_attribute(const Data& owner) {
  auto attribute = std::make_unique<Attribute>();
  unstored().emplace(attribute.get(), &owner);
  return attribute.release();
}

void forget_unstored_attribute(const Attribute* attribute) {
  if (!unstored().empty()) unstored().erase(attribute);
}

void release_unstored_attributes(const Data& owner) {
  std::vector<const Attribute*> released;
  for (const auto& entry : unstored())
    if (entry.second == &owner) released.push_back(entry.first);
  for (const Attribute* attribute : released) delete attribute;  // each forgets itself
}

std::size_t unstored_attributes_of(const Data& owner) {
  std::size_t count = 0;
  for (const auto& entry : unstored()) count += entry.second == &owner;
  return count;
}

Data::Data() = default;
Data::~Data() { release_unstored_attributes(*this); }

List::List() = default;
List::~List() = default;
