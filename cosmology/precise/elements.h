#ifndef FENTRA_COSMOLOGY_PRECISE_ELEMENTS_H
#define FENTRA_COSMOLOGY_PRECISE_ELEMENTS_H

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "cosmology/precise/chunks.h"
#include "cosmology/adapters/split_like.h"
#include "framework/array/own_storage.h"
#include "framework/array/slab_distribution.h"
#include "framework/attribute/attribute.h"

// The element traffic of the precise forms. Each rank converts only the range that the
// result's distribution gives it: straight from the input's own storage into the result's
// when the input is split like the result (the common case), else with one transfer each
// way.
namespace precise_elements {

// Reports an input whose elements are neither doubles nor floats, once, naming the
// operation and what it computes; such an input reads as NaN.
bool readable(const Attribute& input, const std::string& operation, const std::string& results);

// The range of element indices this rank holds in the result.
index_range own_range(const Attribute& result);

// This rank's elements of the input as doubles (floats widened); NaN for an input that is
// not readable.
std::vector<double> read(Attribute& input, index_range range);

// One line: "ERROR in <operation>:<problem>; <results> set to NaN".
void report_nan(const std::string& operation, const std::string& problem,
                const std::string& results);

// Writes the results of convert (see convert_in_chunks), or NaN where the operation cannot
// compute, into the result's elements on this rank, then waits for every rank's. The
// result is a one-dimensional array of doubles on FENTRA_COMM without extra slabs, so the
// ranks' ranges cover it whole. Collective steps on every path: one barrier.
template <class Convert>
void convert_and_wait(Attribute& input, Attribute& result, bool computes, Convert convert);

}  // namespace precise_elements

namespace precise_elements_detail {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

template <class Z, class Convert>
void from_own_storage(const da<Z>& in, const da<double>& out, int n, bool computes,
                      Convert convert) {
  if (n <= 0) return;
  const own_storage<Z> source(in);
  const own_storage<double> target(out);
  if (computes)
    convert_in_chunks(static_cast<const Z*>(source.data()), target.data(), n, convert);
  else
    std::fill(target.data(), target.data() + n, nan_value);
}

template <class Convert>
void by_transfers(Attribute& input, Attribute& result, index_range range, bool computes,
                  Convert convert) {
  if (range.empty()) return;
  std::vector<double> values =
      computes ? precise_elements::read(input, range)
               : std::vector<double>(static_cast<std::size_t>(range.count()), nan_value);
  if (computes) convert_in_chunks(values.data(), values.data(), range.count(), convert);
  result.put<double>(range.first, range.last, values.data());
}

}  // namespace precise_elements_detail

template <class Convert>
void precise_elements::convert_and_wait(Attribute& input, Attribute& result, bool computes,
                                        Convert convert) {
  namespace detail = precise_elements_detail;
  const index_range range = own_range(result);
  const da<double>& out = boost::get<da<double>>(*result.data);
  const da<double>* doubles = input.type == TYPE_DOUBLE ? split_like<double>(input, out) : nullptr;
  const da<float>* floats = input.type == TYPE_FLOAT ? split_like<float>(input, out) : nullptr;
  if (doubles != nullptr)
    detail::from_own_storage(*doubles, out, range.count(), computes, convert);
  else if (floats != nullptr)
    detail::from_own_storage(*floats, out, range.count(), computes, convert);
  else
    detail::by_transfers(input, result, range, computes, convert);
  MPI_Barrier(FENTRA_COMM);
}

#endif
