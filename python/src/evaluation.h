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

// True for the requests that make MPI calls: the table distance, whose table covers the
// valid redshifts of every rank's part (one reduction over comm).
bool communicates(const request& r);

// For a request that does not communicate: the results for count values of this process in
// out, through the plain-memory forms, element by element, with no MPI call. Each element's
// result depends on its own value alone, so the values may be converted in pieces of any
// size. Throws std::logic_error for a request that communicates. Threads may convert at
// once.
void evaluate_part(const cosmology& model, const request& r, const double* part,
                   std::size_t count, double* out);

// Collective over comm: every rank hands in its own part (count values, of any length,
// 0 included) and gets back the results for exactly that part in out (count values), as if
// the parts were laid out one after another in rank order. Requests that communicate make
// their reduction over comm; the others are evaluate_part. No size limit.
void evaluate(cosmology& model, const request& r, MPI_Comm comm, const double* part,
              std::size_t count, double* out);

// The same through the library's attribute forms: the parts laid out one after another in
// rank order in one distributed attribute, the library called once on it with FENTRA_COMM
// set to comm, every attribute released before returning. Throws std::overflow_error (on
// every rank alike, before any MPI window exists) when the parts together exceed 2^31 - 1
// elements. The reference the plain-memory route is compared against.
void evaluate_on_attribute(cosmology& model, const request& r, MPI_Comm comm, const double* part,
                           std::size_t count, double* out);

// The wall time (slowest rank) of the library call alone, on the same laid-out attribute
// that evaluate builds: the reference that the cost of the Python route is measured against.
double time_library_call(cosmology& model, const request& r, MPI_Comm comm, const double* part,
                         std::size_t count);

#endif
