#ifndef FENTRA_ATTRIBUTE_ATTRIBUTE_QUERIES_H
#define FENTRA_ATTRIBUTE_ATTRIBUTE_QUERIES_H

#include <boost/variant.hpp>

#include <vector>

#include "framework/attribute/attribute.h"

// Queries of the array an attribute holds, the same for every element type. All are local.

// Total element count over all ranks.
struct Attribute_size_visitor : boost::static_visitor<int> {
  // The element count of array.
  template <class T>
  int operator()(const da<T>& array) const {
    return array.da_size();
  }
};

// {first, last} slab that a rank holds; the rank comes as a boost::variant<int> so that
// the query goes through two-variant visitation.
struct Attribute_distribution_visitor : boost::static_visitor<std::vector<int>> {
  // array.da_distribution(rank).
  template <class T>
  std::vector<int> operator()(const da<T>& array, int rank) const {
    return array.da_distribution(rank);
  }
};

// {first, last} global element index that a rank holds.
struct Attribute_distributionIndex_visitor : boost::static_visitor<std::vector<int>> {
  // array.da_distribution_index(rank).
  template <class T>
  std::vector<int> operator()(const da<T>& array, int rank) const {
    return array.da_distribution_index(rank);
  }
};

// The same queries on an attribute that may hold no value: a missing value is reported in
// one line and answers 0 elements, or the empty range {0, -1}.
inline bool attribute_holds_value(const Attribute& a, const char* query) {
  if (a.data != nullptr) return true;
  fentra_report(std::string("ERROR in ") + query + ":attribute holds no value");
  return false;
}

// Total element count over all ranks; 0 without a value.
inline int attribute_size(const Attribute& a) {
  if (!attribute_holds_value(a, "attribute_size")) return 0;
  return boost::apply_visitor(Attribute_size_visitor(), *a.data);
}

// {first, last} slab that rank holds; {0, -1} without a value.
inline std::vector<int> attribute_distribution(const Attribute& a, int rank) {
  if (!attribute_holds_value(a, "attribute_distribution")) return {0, -1};
  boost::variant<int> r = rank;
  return boost::apply_visitor(Attribute_distribution_visitor(), *a.data, r);
}

// {first, last} global element index that rank holds; {0, -1} without a value.
inline std::vector<int> attribute_distribution_index(const Attribute& a, int rank) {
  if (!attribute_holds_value(a, "attribute_distribution_index")) return {0, -1};
  boost::variant<int> r = rank;
  return boost::apply_visitor(Attribute_distributionIndex_visitor(), *a.data, r);
}

#endif
