#ifndef FENTRA_PYTHON_EVALUATION_H
#define FENTRA_PYTHON_EVALUATION_H

#include <mpi.h>

#include <cstddef>

#include "cosmology/cosmology.h"

// What one call from Python computes, element by element.
struct request {
  enum class quantity { distance, growth, growth_rate, hubble, redshift_at_distance };
  enum class method { precise, table };

  quantity what = quantity::distance;
  method how = method::precise;
  int distance_type = 0;     // for distances: 0 comoving, 1 comoving/(1+z), 2 angular, 3 luminosity
  bool h_units = true;       // distances in h^-1 Mpc rather than Mpc
  bool growth_today = false; // growth normalised to D(0) = 1 rather than D -> a early
};

// Collective over comm: every rank hands in its own part (count values, of any length,
// 0 included) and gets back the results for exactly that part in out (count values).
// Distances, growth, growth rates and the inverse convert each rank's part in place of it
// (their results do not depend on the layout; the table distance makes one reduction over
// comm to cover every part's range; no size limit). hubble lays the parts out one after
// another in rank order in one distributed attribute, calls the library once on it with
// FENTRA_COMM set to comm, and releases every attribute it makes before returning; it
// throws std::overflow_error (on every rank alike, before any MPI window exists) when the
// parts together exceed 2^31 - 1 elements.
void evaluate(cosmology& model, const request& r, MPI_Comm comm, const double* part,
              std::size_t count, double* out);

// The wall time (slowest rank) of the library call alone, on the same laid-out attribute
// that evaluate builds: the reference that the cost of the Python route is measured against.
double time_library_call(cosmology& model, const request& r, MPI_Comm comm, const double* part,
                         std::size_t count);

#endif
