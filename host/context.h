#ifndef FENTRA_HOST_CONTEXT_H
#define FENTRA_HOST_CONTEXT_H

#include <vector>

class Data;

// The grid on which the values of an attribute live. Attributes only point to a Context;
// the library never releases one. Value semantics: copying copies the grid description.
class Context {
 public:
  std::vector<double> lower_bounds;  // one per dimension
  std::vector<double> upper_bounds;  // one per dimension
  std::vector<int> n_grid_points;    // grid points per dimension
  int n_dims = 0;
  int n_points_total = 0;

  Context();
  Context(std::vector<double> lower, std::vector<double> upper, std::vector<int> grid_points,
          Data* data);

  std::vector<int> get_n_grid_points() const;
};

#endif
