#include "host/context.h"

#include <functional>
#include <numeric>
#include <utility>

Context::Context() = default;

Context::Context(std::vector<double> lower, std::vector<double> upper,
                 std::vector<int> grid_points, Data* /*data*/)
    : lower_bounds(std::move(lower)),
      upper_bounds(std::move(upper)),
      n_grid_points(std::move(grid_points)),
      n_dims(static_cast<int>(n_grid_points.size())),
      n_points_total(std::accumulate(n_grid_points.begin(), n_grid_points.end(), 1,
                                     std::multiplies<int>())) {}

std::vector<int> Context::get_n_grid_points() const { return n_grid_points; }
