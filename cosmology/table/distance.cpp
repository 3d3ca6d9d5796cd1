#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cosmology/cosmology.h"
#include "cosmology/model/constants.h"
#include "cosmology/table/distance_table.h"
#include "cosmology/adapters/hubble_constant.h"
#include "cosmology/adapters/split_like.h"
#include "cosmology/table/table_arrays.h"
#include "cosmology/adapters/unfilled_result.h"
#include "framework/array/own_storage.h"
#include "framework/attribute/attribute_queries.h"
#include "host/attribute_arithmetic.h"

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// A redshift with a finite, positive scale factor.
bool valid_redshift(double z) { return std::isfinite(z) && z > -1.0; }

// How a line-of-sight comoving distance V becomes the requested distance.
enum class distance_form {
  comoving,              // s V
  over_r,                // s V / R
  times_r,               // s V R
  sine_over_r,           // s X sin(V/X) / R
  sine_times_r,          // s X sin(V/X) R
  hyperbolic_over_r,     // s X sinh(V/X) / R
  hyperbolic_times_r,    // s X sinh(V/X) R
  unscaled               // V
};

// Arguments outside the listed values keep the results they have always given (the last
// forms of select_form), with one line that says what those are.
void report_replaced_arguments(int distance_type, int curvature_sign) {
  const char* const comoving = "comoving distances in h^-1 Mpc returned";
  if (distance_type < 0 || distance_type > 3)
    fentra_report(std::string("WARNING in redshift_to_distance:distance type must be 0 to 3; ") +
                  (curvature_sign == 0 ? "luminosity distances returned" : comoving));
  else if (distance_type >= 2 && (curvature_sign < -1 || curvature_sign > 1))
    fentra_report(
        std::string("WARNING in redshift_to_distance:curvature_sign must be -1, 0 or 1; ") +
        comoving);
}

distance_form select_form(int distance_type, int curvature_sign, double omega_k) {
  // Both curved forms tend to the flat one as Omega_k goes to 0.
  int sign = curvature_sign;
  if (omega_k == 0.0 && (sign == 1 || sign == -1)) sign = 0;
  switch (distance_type) {
    case 0:
      return distance_form::comoving;
    case 1:
      return distance_form::over_r;
    case 2:
      if (sign == 0) return distance_form::over_r;
      if (sign == 1) return distance_form::sine_over_r;
      if (sign == -1) return distance_form::hyperbolic_over_r;
      return distance_form::unscaled;
    case 3:
      if (sign == 0) return distance_form::times_r;
      if (sign == 1) return distance_form::sine_times_r;
      if (sign == -1) return distance_form::hyperbolic_times_r;
      return distance_form::unscaled;
    default:
      return curvature_sign == 0 ? distance_form::times_r : distance_form::unscaled;
  }
}

// The distance of one element from its line-of-sight comoving distance v and r = 1 + z;
// x is the curvature length. The form is a template argument, so the element loop has no
// branch on it.
template <distance_form Form>
double distance_of(double v, double r, double scale, double x) {
  switch (Form) {
    case distance_form::comoving: return scale * v;
    case distance_form::over_r: return scale * v / r;
    case distance_form::times_r: return scale * v * r;
    case distance_form::sine_over_r: return scale * x * std::sin(v / x) / r;
    case distance_form::sine_times_r: return scale * x * std::sin(v / x) * r;
    case distance_form::hyperbolic_over_r: return scale * x * std::sinh(v / x) / r;
    case distance_form::hyperbolic_times_r: return scale * x * std::sinh(v / x) * r;
    case distance_form::unscaled: break;
  }
  return v;
}

struct conversion {
  const distance_table& table;
  double chi_today;         // comoving distance to a = 1 in table units
  double scale;             // 1, or 1/h for Mpc
  double curvature_length;  // X = c / (100 sqrt|Omega_k|), h^-1 Mpc
};

constexpr double infinity = std::numeric_limits<double>::infinity();

// Writes the distance of every redshift in[0..n) to out; invalid redshifts become NaN by
// selection, so the loop has no branch and vectorises (the lookup keeps every index inside
// the table whatever the redshift). The table is copied into the function so the compiler
// knows that no store to out changes it. Cloned per instruction set and chosen at run time;
// vector division and square root round exactly as the scalar ones, so every clone gives
// the same bits.
template <distance_form Form, class Z>
__attribute__((target_clones("avx512f", "avx2", "default")))
void convert_all(const Z* in, double* __restrict out, int n, const conversion& c) {
  const distance_table table = c.table;
  const double chi_today = c.chi_today;
  const double scale = c.scale;
  const double x = c.curvature_length;
  for (int j = 0; j < n; ++j) {
    const double z = static_cast<double>(in[j]);
    const double r = 1.0 + z;
    const double d = distance_of<Form>(chi_today - table.at(1.0 / r), r, scale, x);
    out[j] = z > -1.0 && z < infinity ? d : nan_value;
  }
}

template <class Z>
void convert_piece(distance_form form, const Z* in, double* out, int n, const conversion& c) {
  switch (form) {
    case distance_form::comoving: return convert_all<distance_form::comoving>(in, out, n, c);
    case distance_form::over_r: return convert_all<distance_form::over_r>(in, out, n, c);
    case distance_form::times_r: return convert_all<distance_form::times_r>(in, out, n, c);
    case distance_form::sine_over_r: return convert_all<distance_form::sine_over_r>(in, out, n, c);
    case distance_form::sine_times_r:
      return convert_all<distance_form::sine_times_r>(in, out, n, c);
    case distance_form::hyperbolic_over_r:
      return convert_all<distance_form::hyperbolic_over_r>(in, out, n, c);
    case distance_form::hyperbolic_times_r:
      return convert_all<distance_form::hyperbolic_times_r>(in, out, n, c);
    case distance_form::unscaled: return convert_all<distance_form::unscaled>(in, out, n, c);
  }
}

// Every element of in[0..n), in pieces of at most INT_MAX (each element on its own: the
// pieces do not change a value).
template <class Z>
void convert_all(distance_form form, const Z* in, double* out, std::size_t n,
                 const conversion& c) {
  constexpr std::size_t piece = std::numeric_limits<int>::max();
  for (std::size_t first = 0; first < n; first += piece)
    convert_piece(form, in + first, out + first, static_cast<int>(std::min(piece, n - first)), c);
}

struct redshift_range {
  double lowest;
  double highest;
};

// The range of the valid redshifts of the whole input. The host's min and max are used as
// they are when both are valid redshifts; otherwise (invalid elements, or no elements) the
// range of the valid elements is reduced here, from this rank's n redshifts. Both tests
// give the same answer on every rank, so every rank makes the same collective calls.
template <class Z>
redshift_range valid_range(double host_min, double host_max, const Z* local, std::size_t n) {
  if (valid_redshift(host_min) && valid_redshift(host_max)) return {host_min, host_max};
  double bounds[2] = {std::numeric_limits<double>::infinity(),
                      std::numeric_limits<double>::infinity()};  // {min, -max}
  for (std::size_t j = 0; j < n; ++j) {
    const double z = static_cast<double>(local[j]);
    if (!valid_redshift(z)) continue;
    bounds[0] = std::min(bounds[0], z);
    bounds[1] = std::min(bounds[1], -z);
  }
  MPI_Allreduce(MPI_IN_PLACE, bounds, 2, MPI_DOUBLE, MPI_MIN, FENTRA_COMM);
  if (bounds[0] > -bounds[1]) return {0.0, 0.0};  // no valid redshift anywhere
  return {bounds[0], -bounds[1]};
}

// The lowest and highest valid redshift of z[0..n) ({inf, -inf} when there is none), the
// values valid_range's loop finds (of two zeros of different sign either may come back,
// which changes no grid). Independent lanes, so that the loop vectorises.
__attribute__((target_clones("avx512f", "avx2", "default")))
redshift_range local_valid_bounds(const double* z, std::size_t n) {
  constexpr std::size_t lanes = 16;
  double low[lanes], high[lanes];
  std::fill(low, low + lanes, infinity);
  std::fill(high, high + lanes, -infinity);
  const auto keep = [](double x, double& lowest, double& highest) {
    const bool valid = x > -1.0 && x < infinity;
    lowest = valid && x < lowest ? x : lowest;
    highest = valid && x > highest ? x : highest;
  };
  std::size_t i = 0;
  for (; i + lanes <= n; i += lanes)
    for (std::size_t k = 0; k < lanes; ++k) keep(z[i + k], low[k], high[k]);
  for (; i < n; ++i) keep(z[i], low[0], high[0]);
  redshift_range range{infinity, -infinity};
  for (std::size_t k = 0; k < lanes; ++k) {
    keep(low[k], range.lowest, range.highest);
    keep(high[k], range.lowest, range.highest);
  }
  return range;
}

// Scale factors that cover the data, widened by 1.1 above and 0.5 below. The upper end
// must lie above a = 1, where today's distance is looked up; inputs whose smallest
// redshift is 0.1 or more would put it at or below 1, and use 1.1 instead.
struct scale_factor_grid {
  double a_min;
  double a_max;
};

scale_factor_grid grid_for(redshift_range range) {
  double a_max = 1.1 / (1.0 + range.lowest);
  if (!(a_max > 1.0)) a_max = 1.1;
  return {0.5 / (1.0 + range.highest), a_max};
}

// This rank's redshifts as doubles; elements that cannot be read are NaN.
std::vector<double> read_redshifts(Attribute& z, index_range range) {
  std::vector<double> redshifts(std::max(range.count(), 0), nan_value);
  if (z.type != TYPE_DOUBLE && z.type != TYPE_FLOAT) {
    fentra_report("ERROR in redshift_to_distance:input holds neither doubles nor floats; distances set to NaN");
    return redshifts;
  }
  if (range.empty()) return redshifts;
  if (z.type == TYPE_DOUBLE) {
    z.get<double>(range.first, range.last, redshifts.data());
  } else {
    std::vector<float> narrow(redshifts.size(), std::numeric_limits<float>::quiet_NaN());
    z.get<float>(range.first, range.last, narrow.data());
    std::copy(narrow.begin(), narrow.end(), redshifts.begin());
  }
  return redshifts;
}

// What every path needs to convert this rank's elements.
struct distance_request {
  const cosmology& model;
  double host_min;
  double host_max;
  double scale;
  int distance_type;
  bool computes;  // false: the parameters give no distances, every result is NaN
};

// Checks the arguments and the parameters (each problem reported in one line); false when
// the results are NaN.
bool checked_arguments(const cosmology& model, int distance_type, int h_units) {
  if (!usable_hubble_constant(model.h, h_units, "redshift_to_distance", "distances"))
    return false;
  report_replaced_arguments(distance_type, model.curvature_sign);
  return true;
}

// Tabulates over the grid that covers the valid redshifts and converts in[0..n) to out.
template <class Z>
void convert_redshifts(const distance_request& q, const Z* in, double* out, std::size_t n) {
  const scale_factor_grid grid = grid_for(valid_range(q.host_min, q.host_max, in, n));
  const distance_table table(q.model, grid.a_min, grid.a_max);
  const double omega_k = (1.0 - q.model.omega_matter) - q.model.omega_lambda;
  const conversion c{table, table.at(1.0), q.scale,
                     fentra::table_speed_of_light / (100.0 * std::sqrt(std::fabs(omega_k)))};
  if (!q.computes) {
    std::fill(out, out + n, nan_value);
    return;
  }
  convert_all(select_form(q.distance_type, q.model.curvature_sign, omega_k), in, out, n, c);
}

// The common case: straight from the input's own storage into the result's.
template <class Z>
void convert_own_storage(const distance_request& q, const da<Z>& in, da<double>& out,
                         index_range range) {
  const int n = std::max(range.count(), 0);
  if (n == 0) {
    // No elements, but the rank still joins the collective reduction.
    convert_redshifts(q, in.da_data, out.da_data, std::size_t(0));
    return;
  }
  const own_storage<Z> source(in);
  const own_storage<double> target(out);
  convert_redshifts(q, source.data(), target.data(), static_cast<std::size_t>(n));
}

// Any other input: read this rank's range of the input, convert, write it to the result.
void convert_by_transfers(const distance_request& q, Attribute& z, Attribute& result,
                          index_range range) {
  const std::vector<double> redshifts = read_redshifts(z, range);
  std::vector<double> distances(redshifts.size());
  convert_redshifts(q, redshifts.data(), distances.data(), redshifts.size());
  if (!range.empty()) result.put<double>(range.first, range.last, distances.data());
}

}  // namespace

Attribute* cosmology::redshift_to_distance(Attribute& z, int distance_type, int h_units) {
  const double scale = h_units != 0 ? 1.0 : 1.0 / h;
  const bool computes = checked_arguments(*this, distance_type, h_units);
  const distance_request request{*this, min(z), max(z), scale, distance_type, computes};

  Attribute* result = new Attribute(unfilled_result(attribute_size(z)));
  da<double>& out = boost::get<da<double>>(*result->data);
  int rank = 0;
  MPI_Comm_rank(FENTRA_COMM, &rank);
  const std::vector<int> bounds = attribute_distribution_index(*result, rank);
  const index_range range{bounds[0], bounds[1]};
  const da<double>* doubles = z.type == TYPE_DOUBLE ? split_like<double>(z, out) : nullptr;
  const da<float>* floats = z.type == TYPE_FLOAT ? split_like<float>(z, out) : nullptr;
  if (doubles != nullptr)
    convert_own_storage(request, *doubles, out, range);
  else if (floats != nullptr)
    convert_own_storage(request, *floats, out, range);
  else
    convert_by_transfers(request, z, *result, range);
  MPI_Barrier(FENTRA_COMM);
  return result;
}

void table_distances(const cosmology& model, const double* z, double* out, std::size_t n,
                     int distance_type, int h_units) {
  const double scale = h_units != 0 ? 1.0 : 1.0 / model.h;
  const redshift_range local = local_valid_bounds(z, n);
  double bounds[2] = {local.lowest, -local.highest};  // {min, -max}
  MPI_Allreduce(MPI_IN_PLACE, bounds, 2, MPI_DOUBLE, MPI_MIN, FENTRA_COMM);
  // Without a valid redshift anywhere, valid_range finds none either and takes its own
  // range for that case (every rank alike).
  const bool any_valid = bounds[0] <= -bounds[1];
  const distance_request q{model, any_valid ? bounds[0] : nan_value,
                           any_valid ? -bounds[1] : nan_value, scale, distance_type,
                           checked_arguments(model, distance_type, h_units)};
  convert_redshifts(q, z, out, n);
}
