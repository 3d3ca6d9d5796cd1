#ifndef FENTRA_ARRAY_ELEMENT_COUNT_H
#define FENTRA_ARRAY_ELEMENT_COUNT_H

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

// Element counts, element indices and slab indices of an array are 32-bit signed integers.
// Every count formed from a caller's dimensions, extra slabs or element number is checked
// here first, in 64-bit arithmetic, so that nothing wraps and nothing is made from a count
// that does not fit.
constexpr std::int64_t max_element_count = std::numeric_limits<int>::max();

namespace fentra_count {

// a * b, or -1 when the product does not fit in 64 bits (both factors are non-negative).
inline std::int64_t product_or_overflow(std::int64_t a, std::int64_t b) {
  std::int64_t p = 0;
  return __builtin_mul_overflow(a, b, &p) ? -1 : p;
}

inline std::string count_text(std::int64_t count) {
  return count < 0 ? "more than " + std::to_string(std::numeric_limits<std::int64_t>::max())
                   : std::to_string(count);
}

inline std::string dims_text(const std::vector<int>& dims) {
  std::string text = "(";
  for (std::size_t i = 0; i < dims.size(); ++i) text += (i ? ", " : "") + std::to_string(dims[i]);
  return text + ")";
}

// The product of the non-negative dims[first ..]: 0 when any of them is 0, otherwise the
// product, or -1 when it does not fit in 64 bits.
inline std::int64_t product_from(const std::vector<int>& dims, std::size_t first) {
  for (std::size_t i = first; i < dims.size(); ++i)
    if (dims[i] == 0) return 0;
  std::int64_t p = 1;
  for (std::size_t i = first; i < dims.size() && p >= 0; ++i) p = product_or_overflow(p, dims[i]);
  return p;
}

inline bool too_many(std::int64_t count) { return count < 0 || count > max_element_count; }

}  // namespace fentra_count

// Why an array of these dimensions and extra slabs cannot be made, naming the count that
// does not fit; empty when it can. An array can be made when no dimension and no slab count
// is negative and each of these is at most 2^31 - 1: the elements per slab, the element
// count, the slabs up to the end of the extra slabs and, when the first dimension is not 0
// (otherwise slabs hold no elements), the elements up to the end of the extra slabs.
inline std::string array_shape_problem(const std::vector<int>& dims, int extra_slabs) {
  using namespace fentra_count;
  for (int d : dims)
    if (d < 0) return "dimension " + std::to_string(d) + " of " + dims_text(dims) + " is negative";
  if (extra_slabs < 0) return "extra slab count " + std::to_string(extra_slabs) + " is negative";
  const std::int64_t d0 = dims.empty() ? 0 : dims[0];
  const std::int64_t per_slab = product_from(dims, 1);
  const std::string limit = " exceeds " + std::to_string(max_element_count);
  if (too_many(per_slab))
    return "element count per slab " + count_text(per_slab) + " of " + dims_text(dims) + limit;
  const std::int64_t total = product_or_overflow(d0, per_slab);
  if (too_many(total)) return "element count " + count_text(total) + " of " + dims_text(dims) + limit;
  const std::int64_t slabs = d0 + extra_slabs;
  if (slabs > max_element_count)
    return "slab count " + count_text(slabs) + " of " + dims_text(dims) + " with " +
           std::to_string(extra_slabs) + " extra slabs" + limit;
  const std::int64_t stored = product_or_overflow(slabs, per_slab);
  if (d0 > 0 && too_many(stored))
    return "element count " + count_text(stored) + " of " + dims_text(dims) + " with " +
           std::to_string(extra_slabs) + " extra slabs" + limit;
  return "";
}

// The element count of dimensions that array_shape_problem accepts.
inline int accepted_element_count(const std::vector<int>& dims) {
  return static_cast<int>(fentra_count::product_from(dims, 0));
}

#endif
