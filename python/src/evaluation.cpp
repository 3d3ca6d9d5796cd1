#include "evaluation.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "call_attributes.h"
#include "comm_scope.h"
#include "cosmology/adapters/unfilled_result.h"
#include "cosmology/table/growth_table.h"
#include "cosmology/table/table_arrays.h"
#include "framework/attribute/attribute_queries.h"
#include "rank_parts.h"

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// The range of elements every rank holds of a, one entry per rank.
std::vector<index_range> owned_ranges(const Attribute& a, int ranks) {
  std::vector<index_range> owned;
  owned.reserve(ranks);
  for (int k = 0; k < ranks; ++k) {
    const std::vector<int> bounds = attribute_distribution_index(a, k);
    owned.push_back({bounds[0], bounds[1]});
  }
  return owned;
}

// One attribute of all the parts, in rank order. Each rank writes only the range it holds,
// so no two ranks touch one window; the barrier makes every write complete before the
// library reads.
Attribute laid_out(const rank_parts& parts, const double* part) {
  Attribute a = unfilled_result(parts.total());
  const std::vector<index_range> owned = owned_ranges(a, parts.ranks());
  const index_range mine = owned[parts.rank()];
  if (parts.matches(owned)) {
    // MPI_Put only reads its origin buffer.
    if (!mine.empty()) a.put<double>(mine.first, mine.last, const_cast<double*>(part));
  } else {
    std::vector<double> held(mine.empty() ? 0 : mine.count());
    parts.scatter(part, owned, held.data());
    if (!mine.empty()) a.put<double>(mine.first, mine.last, held.data());
  }
  MPI_Barrier(parts.comm());
  return a;
}

// This rank's part of a result, wherever the result's distribution put it.
void read_back(const rank_parts& parts, const Attribute& result, double* out) {
  const std::vector<index_range> owned = owned_ranges(result, parts.ranks());
  const index_range mine = owned[parts.rank()];
  if (parts.matches(owned)) {
    if (!mine.empty()) result.get<double>(mine.first, mine.last, out);
    return;
  }
  std::vector<double> held(mine.empty() ? 0 : mine.count());
  if (!mine.empty()) result.get<double>(mine.first, mine.last, held.data());
  parts.gather(held.data(), owned, out);
}

bool valid_redshift(double z) { return std::isfinite(z) && z > -1.0; }

// The expansion rate is the library's H(a) over an attribute of scale factors; a redshift
// without a finite positive scale factor has none, and NaN gives NaN through H.
std::vector<double> scale_factors(const double* z, std::size_t count) {
  std::vector<double> a(count);
  for (std::size_t i = 0; i < count; ++i) a[i] = valid_redshift(z[i]) ? 1.0 / (1.0 + z[i]) : nan_value;
  return a;
}

// The library's growth forms are not called on attributes here; refused before any window.
void require_attribute_form(const request& r) {
  if (r.what == request::quantity::growth)
    throw std::logic_error("fentracosmology: no attribute form for a growth request");
}

// The library call for r on the laid-out input; the result is kept with the call's
// attributes.
Attribute& call_library(cosmology& model, const request& r, Attribute& input,
                        call_attributes& held) {
  const int h_units = r.h_units ? 1 : 0;
  switch (r.what) {
    case request::quantity::distance:
      return held.keep(r.how == request::method::precise
                           ? model.redshift_to_distance_precise(input, r.distance_type, h_units)
                           : model.redshift_to_distance(input, r.distance_type, h_units));
    case request::quantity::hubble:
      return held.keep(model.hubble(input));
    case request::quantity::growth:
      break;
  }
  throw std::logic_error("fentracosmology: no attribute form for a growth request");
}

// The table's growth factor comes normalised to D -> a early; today's normalisation divides
// by the table's own value at z = 0, so that D(0) is exactly 1.
void normalise_growth_today(const cosmology& model, double* values, std::size_t count) {
  const double today = growth_table(model).at_redshift(0.0);
  for (std::size_t i = 0; i < count; ++i) values[i] /= today;
}

// The library's growth table takes z < -1 as D = 0 and z = +inf as a = 0; the package
// gives NaN for every redshift without a finite, positive scale factor, as for distances.
void invalid_redshifts_to_nan(const double* z, double* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (!valid_redshift(z[i])) values[i] = nan_value;
}

const double* library_input(const request& r, const double* part, std::size_t count,
                            std::vector<double>& converted) {
  if (r.what != request::quantity::hubble) return part;
  converted = scale_factors(part, count);
  return converted.data();
}

// The table's growth factor with the package's conventions: today's normalisation, and NaN
// for every redshift without a finite, positive scale factor.
void finish_table_growth(const cosmology& model, const request& r, const double* part,
                         std::size_t count, double* out) {
  if (r.growth_today) normalise_growth_today(model, out, count);
  invalid_redshifts_to_nan(part, out, count);
}

}  // namespace

bool communicates(const request& r) {
  return r.how == request::method::table && r.what == request::quantity::distance;
}

void evaluate_part(const cosmology& model, const request& r, const double* part,
                   std::size_t count, double* out) {
  if (r.what != request::quantity::growth || r.how != request::method::table)
    throw std::logic_error("fentracosmology: only the table growth is converted by parts here");
  table_growth(model, part, out, count);
  finish_table_growth(model, r, part, count, out);
}

void evaluate(cosmology& model, const request& r, MPI_Comm comm, const double* part,
              std::size_t count, double* out) {
  if (!communicates(r)) return evaluate_part(model, r, part, count, out);
  const fentra_comm_scope scope(comm);
  table_distances(model, part, out, count, r.distance_type, r.h_units ? 1 : 0);
}

void evaluate_on_attribute(cosmology& model, const request& r, MPI_Comm comm, const double* part,
                           std::size_t count, double* out) {
  require_attribute_form(r);
  const fentra_comm_scope scope(comm);
  const rank_parts parts(comm, count);
  if (parts.total() == 0) return;  // nothing anywhere: no attribute, the same on every rank
  std::vector<double> converted;
  const double* values = library_input(r, part, count, converted);
  call_attributes held;
  Attribute& input = held.keep(laid_out(parts, values));
  const Attribute& result = call_library(model, r, input, held);
  read_back(parts, result, out);
}

double time_library_call(cosmology& model, const request& r, MPI_Comm comm, const double* part,
                         std::size_t count) {
  require_attribute_form(r);
  const fentra_comm_scope scope(comm);
  const rank_parts parts(comm, count);
  std::vector<double> converted;
  const double* values = library_input(r, part, count, converted);
  call_attributes held;
  Attribute& input = held.keep(laid_out(parts, values));
  MPI_Barrier(comm);
  const double start = MPI_Wtime();
  call_library(model, r, input, held);
  MPI_Barrier(comm);
  return MPI_Wtime() - start;
}
