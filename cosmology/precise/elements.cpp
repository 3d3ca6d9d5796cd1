/*
 * Finds which elements this rank holds in a result, reads the same indices of the input as
 * doubles, and words the one-line errors for conversions that end in NaN.
 */
#include "cosmology/precise/elements.h"

#include <algorithm>
#include <limits>

#include "framework/attribute/attribute_queries.h"

namespace precise_elements {

bool readable(const Attribute& input, const std::string& operation, const std::string& results) {
  if (input.type == TYPE_DOUBLE || input.type == TYPE_FLOAT) return true;
  report_nan(operation, "input holds neither doubles nor floats", results);
  return false;
}

index_range own_range(const Attribute& result) {
  int rank = 0;
  MPI_Comm_rank(FENTRA_COMM, &rank);
  const std::vector<int> bounds = attribute_distribution_index(result, rank);
  return {bounds[0], bounds[1]};
}

std::vector<double> read(Attribute& input, index_range range) {
  // A negative count would turn into a huge vector size, so it is clamped to 0. The NaN fill is
  // what an unreadable type returns, since neither branch below then runs.
  std::vector<double> values(std::max(range.count(), 0),
                             std::numeric_limits<double>::quiet_NaN());
  if (range.empty()) return values;
  if (input.type == TYPE_DOUBLE) {
    input.get<double>(range.first, range.last, values.data());
  } else if (input.type == TYPE_FLOAT) {
    // The transfer delivers floats, so they need a float buffer first; widening them to double is
    // exact.
    std::vector<float> narrow(values.size(), std::numeric_limits<float>::quiet_NaN());
    input.get<float>(range.first, range.last, narrow.data());
    std::copy(narrow.begin(), narrow.end(), values.begin());
  }
  return values;
}

void report_nan(const std::string& operation, const std::string& problem,
                const std::string& results) {
  fentra_report("ERROR in " + operation + ":" + problem + "; " + results + " set to NaN");
}

}  // namespace precise_elements
