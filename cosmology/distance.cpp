#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "cosmology/cosmology.h"
#include "cosmology/distance_table.h"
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

// Replaces every redshift by its distance; invalid redshifts become NaN.
template <distance_form Form>
void convert_all(std::vector<double>& values, const conversion& c) {
  for (double& value : values) {
    if (!valid_redshift(value)) {
      value = nan_value;
      continue;
    }
    const double r = 1.0 + value;
    value = distance_of<Form>(c.chi_today - c.table.at(1.0 / r), r, c.scale, c.curvature_length);
  }
}

void convert_all(distance_form form, std::vector<double>& values, const conversion& c) {
  switch (form) {
    case distance_form::comoving: return convert_all<distance_form::comoving>(values, c);
    case distance_form::over_r: return convert_all<distance_form::over_r>(values, c);
    case distance_form::times_r: return convert_all<distance_form::times_r>(values, c);
    case distance_form::sine_over_r: return convert_all<distance_form::sine_over_r>(values, c);
    case distance_form::sine_times_r: return convert_all<distance_form::sine_times_r>(values, c);
    case distance_form::hyperbolic_over_r:
      return convert_all<distance_form::hyperbolic_over_r>(values, c);
    case distance_form::hyperbolic_times_r:
      return convert_all<distance_form::hyperbolic_times_r>(values, c);
    case distance_form::unscaled: return convert_all<distance_form::unscaled>(values, c);
  }
}

struct redshift_range {
  double lowest;
  double highest;
};

// The range of the valid redshifts of the whole input. The host's min and max are used as
// they are when both are valid redshifts; otherwise (invalid elements, or no elements) the
// range of the valid elements is reduced here. Both tests give the same answer on every
// rank, so every rank makes the same collective calls.
redshift_range valid_range(double host_min, double host_max, const std::vector<double>& local) {
  if (valid_redshift(host_min) && valid_redshift(host_max)) return {host_min, host_max};
  double bounds[2] = {std::numeric_limits<double>::infinity(),
                      std::numeric_limits<double>::infinity()};  // {min, -max}
  for (double z : local) {
    if (!valid_redshift(z)) continue;
    bounds[0] = std::min(bounds[0], z);
    bounds[1] = std::min(bounds[1], -z);
  }
  MPI_Allreduce(MPI_IN_PLACE, bounds, 2, MPI_DOUBLE, MPI_MIN, FENTRA_COMM);
  if (bounds[0] > -bounds[1]) return {0.0, 0.0};  // no valid redshift anywhere
  return {bounds[0], -bounds[1]};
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

}  // namespace

Attribute* cosmology::redshift_to_distance(Attribute& z, int distance_type, int h_units) {
  const double scale = h_units != 0 ? 1.0 : 1.0 / h;
  const double host_min = min(z);
  const double host_max = max(z);

  Attribute* result = new Attribute(attribute_size(z), 0.0);
  int rank = 0;
  MPI_Comm_rank(FENTRA_COMM, &rank);
  const std::vector<int> bounds = attribute_distribution_index(*result, rank);
  const index_range range{bounds[0], bounds[1]};
  {
    std::vector<double> values = read_redshifts(z, range);
    const scale_factor_grid grid = grid_for(valid_range(host_min, host_max, values));
    const distance_table table(*this, grid.a_min, grid.a_max);
    const double omega_k = (1.0 - omega_matter) - omega_lambda;
    const conversion c{table, table.at(1.0), scale,
                       300000.0 / (100.0 * std::sqrt(std::fabs(omega_k)))};
    convert_all(select_form(distance_type, curvature_sign, omega_k), values, c);
    if (!range.empty()) result->put<double>(range.first, range.last, values.data());
  }
  MPI_Barrier(FENTRA_COMM);
  return result;
}
