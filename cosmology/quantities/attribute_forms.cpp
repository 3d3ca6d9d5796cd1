/*
 * Applies the plain-memory kernels to distributed attributes, each rank filling its own range of a
 * new result. Forms with one input hand a chunk conversion to convert_and_wait, which drives the
 * kernel. The form with two inputs gathers both sides of this rank's range itself, calls the
 * kernel once on the whole range, writes the result and then meets the other ranks at a barrier.
 * Unreadable input yields NaN, while unequal sizes or a quantity without an inverse throw.
 */
#include "cosmology/quantities/attribute_forms.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "cosmology/precise/chunks.h"
#include "cosmology/precise/elements.h"
#include "cosmology/adapters/split_like.h"
#include "framework/array/own_storage.h"
#include "cosmology/quantities/kernels.h"
#include "cosmology/adapters/unfilled_result.h"
#include "framework/attribute/attribute_queries.h"

namespace fentra {

Attribute evaluate(const model& m, quantity which, Attribute& z, units length_units,
                   growth_normalisation normalisation) {
  Attribute result = unfilled_result(attribute_size(z));
  const std::string results = std::string(describe(which).name) + " values";
  const bool readable = precise_elements::readable(z, "fentra::evaluate", results);
  // The kernel is told precise_chunk elements on each call, so both buffers must hold that many,
  // whatever the size of the range.
  precise_elements::convert_and_wait(z, result, readable, [&](const double* zs, double* out) {
    fentra::evaluate(m, which, zs, out, precise_chunk, length_units, normalisation);
  });
  return result;
}

namespace {

// This rank's elements of input in the result's range, as doubles: copied from its own
// storage when split like the result, else by one transfer; NaN when not readable.
template <class Z>
bool copy_own(const Attribute& input, const da<double>& out, int n, std::vector<double>& values) {
  const da<Z>* in = input.type == find_type(Z{}) ? split_like<Z>(input, out) : nullptr;
  if (in == nullptr) return false;
  // A rank without elements does not open the storage at all, yet still reports success, so no
  // transfer follows.
  if (n > 0) {
    const own_storage<Z> source(*in);
    const Z* first = static_cast<const Z*>(source.data());
    std::copy(first, first + n, values.begin());
  }
  return true;
}

std::vector<double> own_values(Attribute& input, const Attribute& result, index_range range,
                               bool readable) {
  const int n = std::max(range.count(), 0);
  std::vector<double> values(n, std::numeric_limits<double>::quiet_NaN());
  if (!readable) return values;
  const da<double>& out = boost::get<da<double>>(*result.data);
  // The element type must match exactly, so a float input fails the first attempt and is widened
  // by the second. When both fail, as for an input split differently from the result, the elements
  // are transferred.
  if (copy_own<double>(input, out, n, values) || copy_own<float>(input, out, n, values))
    return values;
  return precise_elements::read(input, range);
}

}  // namespace

Attribute angular_diameter_between(const model& m, Attribute& z1, Attribute& z2,
                                   units length_units) {
  const int n = attribute_size(z1);
  // Compared before the result is created, so a mismatch throws before any element is read.
  if (attribute_size(z2) != n)
    throw std::invalid_argument("angular_diameter_between: z1 holds " + std::to_string(n) +
                                " elements, z2 " + std::to_string(attribute_size(z2)) +
                                " (the same count is needed)");
  Attribute result = unfilled_result(n);
  const char* operation = "fentra::angular_diameter_between";
  const std::string results = "angular diameter distances";
  // Both inputs are checked before either answer is used, so one unreadable input does not hide
  // the report on the other.
  const bool first_readable = precise_elements::readable(z1, operation, results);
  const bool second_readable = precise_elements::readable(z2, operation, results);
  const index_range range = precise_elements::own_range(result);
  if (!range.empty()) {
    std::vector<double> near = own_values(z1, result, range, first_readable);
    const std::vector<double> far = own_values(z2, result, range, second_readable);
    // near is both the first input and the output, so its redshifts are overwritten. One
    // unreadable input turns the whole range into NaN.
    if (first_readable && second_readable)
      fentra::angular_diameter_between(m, near.data(), far.data(), near.data(), near.size(),
                                       length_units);
    else
      std::fill(near.begin(), near.end(), std::numeric_limits<double>::quiet_NaN());
    result.put<double>(range.first, range.last, near.data());
  }
  // Stays outside the range test: a rank with an empty range must also arrive, or the others would
  // wait for it forever.
  MPI_Barrier(FENTRA_COMM);
  return result;
}

Attribute redshift_at(const model& m, quantity which, Attribute& values, units length_units) {
  // Tested ahead of the conversion so that the exception does not depend on a rank having elements
  // to convert.
  if (!describe(which).invertible) {
    double probe = 0.0, z = 0.0;  // throws the kernels' message
    fentra::redshift_at(m, which, &probe, &z, 1, length_units);
  }
  Attribute result = unfilled_result(attribute_size(values));
  const bool readable = precise_elements::readable(values, "fentra::redshift_at", "redshifts");
  precise_elements::convert_and_wait(values, result, readable, [&](const double* in, double* z) {
    fentra::redshift_at(m, which, in, z, precise_chunk, length_units);
  });
  return result;
}

}  // namespace fentra
