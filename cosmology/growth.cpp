#include <algorithm>
#include <limits>
#include <vector>

#include "cosmology/cosmology.h"
#include "cosmology/growth_table.h"
#include "cosmology/table_arrays.h"
#include "framework/array/own_storage.h"
#include "framework/attribute/attribute_queries.h"

namespace {

// True when the input holds doubles split as its copy is (on FENTRA_COMM, whose ranks
// name the ranges, and without extra slabs): then the range the copy gives this rank is
// exactly what the rank stores of the input. The answer is the same on every rank.
bool splits_like_its_copy(const Attribute& z) {
  const da<double>* in =
      z.type == TYPE_DOUBLE && z.data != nullptr ? boost::get<da<double>>(z.data) : nullptr;
  return in != nullptr && in->da_comm == FENTRA_COMM && in->da_extra_slabs == 0 &&
         !in->da_dims.empty() && in->da_dims[0] != 0;
}

// An array laid out as the copy of the input, with the input's name, type and Context,
// but without the copy of the elements, which are all overwritten.
Attribute uncopied_copy(const Attribute& z) {
  const da<double>& in = boost::get<da<double>>(*z.data);
  da<double> array;
  array.da_create(in.da_dims, in.da_comm, 0);
  Attribute result;
  delete result.context;  // the default one; nobody else refers to it
  result.context = z.context;
  result.name = z.name;
  result.data = new Attribute_Array(std::move(array));
  result.type = TYPE_DOUBLE;
  return result;
}

// The common case: growth factors straight from the input's own storage into the result's.
Attribute from_own_storage(const growth_table& table, const Attribute& z) {
  Attribute result = uncopied_copy(z);
  const da<double>& in = boost::get<da<double>>(*z.data);
  const da<double>& out = boost::get<da<double>>(*result.data);
  MPI_Barrier(FENTRA_COMM);
  const int n = out.da_local_count();
  if (n > 0) {
    const own_storage<double> source(in);
    const own_storage<double> target(out);
    table.at_redshifts(source.data(), target.data(), n);
  }
  MPI_Barrier(FENTRA_COMM);
  return result;
}

// Any other input: this rank reads the range the result gives it, converts it and writes
// it into a copy of the input. The range comes from the result, which has no extra slabs,
// so an input with extra slabs is converted whole.
Attribute by_transfers(const growth_table& table, Attribute& z) {
  Attribute result(z);
  int rank = 0;
  MPI_Comm_rank(FENTRA_COMM, &rank);
  const std::vector<int> bounds = attribute_distribution_index(result, rank);
  const index_range range{bounds[0], bounds[1]};
  std::vector<double> redshifts(range.empty() ? 0 : range.count());
  std::vector<double> growth(redshifts.size());
  if (!range.empty()) {
    z.get<double>(range.first, range.last, redshifts.data());
    if (z.type == TYPE_DOUBLE)
      table.at_redshifts(redshifts.data(), growth.data(), static_cast<int>(growth.size()));
    else
      growth = redshifts;  // never written: the put below reports the mismatch
  }
  MPI_Barrier(FENTRA_COMM);
  if (!range.empty()) result.put<double>(range.first, range.last, growth.data());
  MPI_Barrier(FENTRA_COMM);
  return result;
}

}  // namespace

// Each rank converts the elements the distribution gives it. The result is laid out as a
// copy of the input and keeps the input's name, type and Context; an input that does not
// hold doubles is reported by the read and the write and comes back as it was. Collective
// steps on every path: the creation of the result, a barrier, a barrier.
Attribute cosmology::redshift_to_growth(Attribute& z) {
  const growth_table table(*this);
  return splits_like_its_copy(z) ? from_own_storage(table, z) : by_transfers(table, z);
}

void table_growth(const cosmology& model, const double* z, double* out, std::size_t n) {
  const growth_table table(model);
  constexpr std::size_t piece = std::numeric_limits<int>::max();
  for (std::size_t first = 0; first < n; first += piece)
    table.at_redshifts(z + first, out + first, static_cast<int>(std::min(piece, n - first)));
}
