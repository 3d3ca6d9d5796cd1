#ifndef FENTRA_PYTHON_EVALUATION_H
#define FENTRA_PYTHON_EVALUATION_H

#include <mpi.h>

#include <cstddef>

#include "cosmology/cosmology.h"

// What the package still asks of the library's cosmology class: the table method (distances
// and growth), and the attribute forms that the reference and timing helpers call. Every
// other call goes through the typed model's kernels (typed_model.h).
struct request {
  enum class quantity { distance, growth, hubble };
  enum class method { precise, table };

  quantity what = quantity::distance;
  method how = method::precise;
  int distance_type = 0;     // for distances: 0 comoving, 1 comoving/(1+z), 2 angular, 3 luminosity
  bool h_units = true;       // distances in h^-1 Mpc rather than Mpc
  bool growth_today = false; // growth normalised to D(0) = 1 rather than D -> a early
};

// True for the requests that make MPI calls: the table distance, whose table covers the
// valid redshifts of every rank's part (one reduction over comm).
bool communicates(const request& r);

// The table growth factor of count values of this process in out, element by element, with
// no MPI call: each element's result depends on its own value alone, so the values may be
// converted in pieces of any size, by several threads at once. Throws std::logic_error for
// any other request.
void evaluate_part(const cosmology& model, const request& r, const double* part,
                   std::size_t count, double* out);

// A table request, collective over comm when it communicates: every rank hands in its own
// part (count values, of any length, 0 included) and gets back the results for exactly that
// part in out, as if the parts were laid out one after another in rank order. Throws
// std::logic_error for a request of the precise method. No size limit.
void evaluate(cosmology& model, const request& r, MPI_Comm comm, const double* part,
              std::size_t count, double* out);

// A distance (either method) or the expansion rate through the library's attribute forms:
// the parts laid out one after another in rank order in one distributed attribute, the
// library called once on it with FENTRA_COMM set to comm, every attribute released before
// returning. Throws std::overflow_error (on every rank alike, before any MPI window exists)
// when the parts together exceed 2^31 - 1 elements, std::logic_error for a growth request.
// The reference the kernels are compared against.
void evaluate_on_attribute(cosmology& model, const request& r, MPI_Comm comm, const double* part,
                           std::size_t count, double* out);

// The wall time (slowest rank) of the library's attribute call alone, on the same laid-out
// attribute that evaluate_on_attribute builds: the reference that the cost of the Python
// calls is measured against.
double time_library_call(cosmology& model, const request& r, MPI_Comm comm, const double* part,
                         std::size_t count);

#endif
