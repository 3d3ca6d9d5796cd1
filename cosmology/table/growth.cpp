#include <algorithm>
#include <limits>
#include <vector>

#include "cosmology/cosmology.h"
#include "cosmology/table/growth_table.h"
#include "cosmology/table/table_arrays.h"
#include "framework/array/own_storage.h"
#include "framework/attribute/attribute_queries.h"

namespace {

// The array of Z the input holds, or null.
template <class Z>
const da<Z>* held_array(const Attribute& z) {
  return z.data != nullptr ? boost::get<da<Z>>(z.data) : nullptr;
}

// This rank's elements of an array, named by the rank's place in the array's own
// communicator (which need not be FENTRA_COMM).
template <class T>
index_range own_elements(const da<T>& array) {
  return array.da_layout().elements_of(array.da_rank);
}

// The result for an input of doubles or floats: laid out as the input's copy (its
// dimensions and communicator, no extra slabs), with its name and Context, holding doubles
// whose values are all overwritten, so they are not copied.
template <class Z>
Attribute laid_out_like_copy(const Attribute& z, const da<Z>& in) {
  da<double> array;
  array.da_create(in.da_dims, in.da_comm, 0);
  Attribute result;
  point_to_context(result, z.context);  // the default one goes
  result.name = z.name;
  result.data = new Attribute_Array(std::move(array));
  result.type = TYPE_DOUBLE;
  return result;
}

// Input without extra slabs: what the result gives this rank is exactly what it stores of
// the input, so growth factors go straight from one storage to the other.
template <class Z>
Attribute from_own_storage(const growth_table& table, const Attribute& z, const da<Z>& in) {
  Attribute result = laid_out_like_copy(z, in);
  const da<double>& out = boost::get<da<double>>(*result.data);
  MPI_Barrier(FENTRA_COMM);
  const int n = out.da_local_count();
  if (n > 0) {
    const own_storage<Z> source(in);
    const own_storage<double> target(out);
    table.at_redshifts(static_cast<const Z*>(source.data()), target.data(), n);
  }
  MPI_Barrier(FENTRA_COMM);
  return result;
}

// Input with extra slabs: this rank reads the range the result gives it, converts it and
// writes it into the result. The result has no extra slabs, so the extra ones are left out.
template <class Z>
Attribute by_transfers(const growth_table& table, Attribute& z, const da<Z>& in) {
  Attribute result = laid_out_like_copy(z, in);
  const index_range range = own_elements(boost::get<da<double>>(*result.data));
  std::vector<Z> redshifts(range.empty() ? 0 : range.count());
  std::vector<double> growth(redshifts.size());
  if (!range.empty()) {
    z.get<Z>(range.first, range.last, redshifts.data());
    table.at_redshifts(redshifts.data(), growth.data(), static_cast<int>(growth.size()));
  }
  MPI_Barrier(FENTRA_COMM);
  if (!range.empty()) result.put<double>(range.first, range.last, growth.data());
  MPI_Barrier(FENTRA_COMM);
  return result;
}

template <class Z>
Attribute converted(const growth_table& table, Attribute& z, const da<Z>& in) {
  if (in.da_extra_slabs == 0) return from_own_storage(table, z, in);
  return by_transfers(table, z, in);
}

// Input of any other element type: a copy of it, which the read and the write report as a
// type mismatch and leave as it was; nothing computed is written.
Attribute unconverted(Attribute& z) {
  Attribute result(z);
  const int rank = result.data == nullptr
                       ? 0
                       : boost::apply_visitor([](const auto& array) { return array.da_rank; },
                                              *result.data);
  const std::vector<int> bounds = attribute_distribution_index(result, rank);  // reports no value
  const index_range range{bounds[0], bounds[1]};
  std::vector<double> unread(range.empty() ? 0 : range.count());
  if (!range.empty()) z.get<double>(range.first, range.last, unread.data());
  MPI_Barrier(FENTRA_COMM);
  if (!range.empty()) result.put<double>(range.first, range.last, unread.data());
  MPI_Barrier(FENTRA_COMM);
  return result;
}

}  // namespace

// Each rank converts the elements that the result's distribution gives it in the result's
// own communicator (the input's). The result is laid out as a copy of the input and keeps
// its name and Context; it holds doubles for an input of doubles or floats (floats are
// widened), and for any other input it is a copy that the read and the write report as a
// type mismatch. Collective steps on every path: the creation of the result, a barrier, a
// barrier.
Attribute cosmology::redshift_to_growth(Attribute& z) {
  const growth_table table(*this);
  if (const da<double>* doubles = z.type == TYPE_DOUBLE ? held_array<double>(z) : nullptr)
    return converted(table, z, *doubles);
  if (const da<float>* floats = z.type == TYPE_FLOAT ? held_array<float>(z) : nullptr)
    return converted(table, z, *floats);
  return unconverted(z);
}

void table_growth(const cosmology& model, const double* z, double* out, std::size_t n) {
  const growth_table table(model);
  constexpr std::size_t piece = std::numeric_limits<int>::max();
  for (std::size_t first = 0; first < n; first += piece)
    table.at_redshifts(z + first, out + first, static_cast<int>(std::min(piece, n - first)));
}
