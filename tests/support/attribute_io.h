#ifndef FENTRA_TESTS_ATTRIBUTE_IO_H
#define FENTRA_TESTS_ATTRIBUTE_IO_H

// Writing a whole 1-D attribute from, and reading it back into, a vector that every rank
// holds. Each rank transfers only the range it owns, so no two ranks touch one window.
#include <mpi.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "framework/attribute/attribute_queries.h"
#include "host/fentra_comm.h"
#include "tests/support/element_values.h"
#include "tests/support/test_support.h"

namespace fentra_test {

// Collective: an array of the given dimensions on comm whose element g holds element(g)
// (value_at<T>(g) unless told otherwise). Each rank writes its own elements in local memory.
template <class T, class F>
Attribute_Array shaped_array(const std::vector<int>& dims, F element, MPI_Comm comm = FENTRA_COMM) {
  da<T> array;
  array.da_create(dims, comm, 0);
  const int first = array.da_distribution_index(array.da_rank)[0];
  for (int i = 0; i < array.da_local_count(); ++i)
    array.da_data[i] = static_cast<T>(element(first + i));
  return Attribute_Array(std::move(array));
}

template <class T>
Attribute_Array shaped_array(const std::vector<int>& dims) {
  return shaped_array<T>(dims, [](int g) { return value_at<T>(g); });
}

// The same array held by an attribute (taken over, not copied: one window creation).
template <class T, class F, class = std::enable_if_t<std::is_invocable<F, int>::value>>
Attribute shaped_attribute(const std::vector<int>& dims, F element, MPI_Comm comm = FENTRA_COMM,
                           const std::string& name = "") {
  Attribute a;
  a.data = new Attribute_Array(shaped_array<T>(dims, element, comm));
  a.type = held_type(*a.data);
  a.name = name;
  return a;
}

template <class T>
Attribute shaped_attribute(const std::vector<int>& dims, const std::string& name = "") {
  return shaped_attribute<T>(dims, [](int g) { return value_at<T>(g); }, FENTRA_COMM, name);
}

// A 1-D attribute holding `values`; every rank writes the range it owns.
template <class T>
Attribute make_attribute(const std::vector<T>& values, const std::string& name = "") {
  Attribute a(static_cast<int>(values.size()), T(0));
  a.name = name;
  const std::vector<int> own = attribute_distribution_index(a, fentra_test::rank());
  if (own[1] >= own[0]) {
    std::vector<T> part(values.begin() + own[0], values.begin() + own[1] + 1);
    a.put<T>(own[0], own[1], part.data());
  }
  MPI_Barrier(MPI_COMM_WORLD);
  return a;
}

// The attribute a library call handed over by pointer, taken over by value.
inline Attribute taken(Attribute* result) {
  Attribute value(std::move(*result));
  delete result;
  return value;
}

// Every element of a 1-D attribute, on every rank: each rank reads its own range, then
// the ranges are gathered. No barrier first: after another rank wrote into this rank's
// range, synchronise before calling it (read_all(a, n) does).
template <class T>
std::vector<T> read_all(const Attribute& a) {
  const int ranks = fentra_test::size();
  std::vector<int> bytes(ranks, 0), offsets(ranks, 0);
  for (int p = 0; p < ranks; ++p) {
    const std::vector<int> r = attribute_distribution_index(a, p);
    const int count = std::max(0, r[1] - r[0] + 1);
    bytes[p] = count * static_cast<int>(sizeof(T));
    offsets[p] = count > 0 ? r[0] * static_cast<int>(sizeof(T)) : 0;
  }
  const int me = fentra_test::rank();
  std::vector<T> mine(bytes[me] / sizeof(T));
  if (!mine.empty()) {
    const std::vector<int> own = attribute_distribution_index(a, me);
    a.get<T>(own[0], own[1], mine.data());
  }
  std::vector<T> all(std::max(0, attribute_size(a)));
  MPI_Allgatherv(mine.data(), bytes[me], MPI_BYTE, all.data(), bytes.data(), offsets.data(),
                 MPI_BYTE, MPI_COMM_WORLD);
  return all;
}

// The first n elements (n = the element count in every use), on every rank.
template <class T>
std::vector<T> read_all(const Attribute& a, int n) {
  MPI_Barrier(MPI_COMM_WORLD);  // kept apart from earlier writes
  std::vector<T> all = read_all<T>(a);
  all.resize(std::max(n, 0), T{});
  return all;
}

// What an operation must leave alone of its double input: elements, name, Context and type.
// Taking and checking it are collective.
class input_state {
 public:
  explicit input_state(const Attribute& a)
      : values_(read_all<double>(a)), name_(a.name), context_(a.context), type_(a.type) {}

  void expect_unchanged(const Attribute& a) const {
    EXPECT_EQ(read_all<double>(a), values_) << "input elements changed";
    EXPECT_EQ(a.name, name_);
    EXPECT_EQ(a.context, context_);
    EXPECT_EQ(a.type, type_);
  }

 private:
  std::vector<double> values_;
  std::string name_;
  Context* context_;
  Attribute_Data_Type type_;
};

}  // namespace fentra_test

#endif
