#ifndef FENTRA_PYTHON_CALL_ATTRIBUTES_H
#define FENTRA_PYTHON_CALL_ATTRIBUTES_H

#include <memory>
#include <utility>
#include <vector>

#include "framework/attribute/attribute.h"

// The attributes one call makes. They are released when the call ends, in reverse order of
// their making, so every rank makes the same collective releases in the same order; the
// Contexts they point to go with the last attribute that points to each (host/context.h),
// so a long session does not grow by one Context per call.
class call_attributes {
 public:
  call_attributes() = default;
  call_attributes(const call_attributes&) = delete;
  call_attributes& operator=(const call_attributes&) = delete;

  ~call_attributes() {
    while (!held_.empty()) held_.pop_back();
  }

  Attribute& keep(Attribute a) {
    held_.push_back(std::make_unique<Attribute>(std::move(a)));
    return *held_.back();
  }

  // Takes over an attribute that the library handed over by pointer.
  Attribute& keep(Attribute* a) {
    std::unique_ptr<Attribute> owned(a);
    return keep(std::move(*owned));
  }

 private:
  std::vector<std::unique_ptr<Attribute>> held_;
};

#endif
