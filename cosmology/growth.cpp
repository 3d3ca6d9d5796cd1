#include <vector>

#include "cosmology/cosmology.h"
#include "cosmology/growth_table.h"
#include "framework/attribute/attribute_queries.h"

// Each rank converts the elements the distribution gives it: one read, one write. The
// result is a copy of the input, so it keeps the input's name, type and Context; an input
// that does not hold doubles is reported by the read and the write and comes back as it was.
Attribute cosmology::redshift_to_growth(Attribute& z) {
  const growth_table table(*this);
  int rank = 0;
  MPI_Comm_rank(FENTRA_COMM, &rank);
  const std::vector<int> bounds = attribute_distribution_index(z, rank);
  const index_range range{bounds[0], bounds[1]};

  std::vector<double> values(range.empty() ? 0 : range.count());
  if (!range.empty()) {
    z.get<double>(range.first, range.last, values.data());
    if (z.type == TYPE_DOUBLE)
      for (double& value : values) value = table.at_redshift(value);
  }

  Attribute result(z);
  MPI_Barrier(FENTRA_COMM);
  if (!range.empty()) result.put<double>(range.first, range.last, values.data());
  MPI_Barrier(FENTRA_COMM);
  return result;
}
