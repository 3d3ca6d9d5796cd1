#include "host/context.h"

#include <functional>
#include <numeric>
#include <unordered_map>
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

namespace {

// Holders per adopted Context. Never destroyed: attributes with static storage may let go
// of their Contexts after the static objects of this library are gone.
std::unordered_map<const Context*, long>& holders() {
  static auto* const counts = new std::unordered_map<const Context*, long>();
  return *counts;
}

}  // namespace

Context* context_adopt(Context* fresh) {
  if (fresh != nullptr) holders()[fresh] = 1;
  return fresh;
}

Context* context_share(Context* context) {
  const auto held = holders().find(context);
  if (held != holders().end()) ++held->second;
  return context;
}

void context_release(Context* context) {
  const auto held = holders().find(context);
  if (held == holders().end()) return;
  if (--held->second > 0) return;
  holders().erase(held);
  delete context;
}

long contexts_adopted() { return static_cast<long>(holders().size()); }
