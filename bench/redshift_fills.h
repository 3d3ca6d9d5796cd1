#ifndef FENTRA_BENCH_REDSHIFT_FILLS_H
#define FENTRA_BENCH_REDSHIFT_FILLS_H

#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <fentracosmology.h>

// The benchmarks' catalogues of redshifts.

// Redshift i of a catalogue over [0, 3) without order: the golden ratio spreads any run of
// indices evenly. The same index gives the same redshift whatever the rank count.
inline double golden_redshift(long index) {
  const double golden = 0.6180339887498949;
  return 3.0 * std::fmod(static_cast<double>(index) * golden, 1.0);
}

// The golden-ratio redshifts of the elements that the attribute (doubles, one dimension)
// gives this rank, in order.
inline std::vector<double> own_golden_redshifts(const Attribute& z, int rank) {
  const std::vector<int> own = attribute_distribution_index(z, rank);
  std::vector<double> values(own[1] >= own[0] ? own[1] - own[0] + 1 : 0);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = golden_redshift(own[0] + (long)i);
  return values;
}

// Writes the golden-ratio redshifts into this rank's own storage of z (an attribute of
// doubles on FENTRA_COMM, as Attribute(n, 0.0) makes). Collective: ends in a barrier, so
// every rank's part is in place before any rank reads another's.
inline void fill_golden_redshifts(Attribute& z, int rank) {
  da<double>& array = boost::get<da<double>>(*z.data);
  const std::vector<double> values = own_golden_redshifts(z, rank);
  std::copy(values.begin(), values.end(), array.da_data);
  MPI_Barrier(FENTRA_COMM);
}

// Collective: a new attribute of n golden-ratio redshifts on FENTRA_COMM.
inline Attribute golden_catalogue(int n, int rank) {
  Attribute z(n, 0.0);
  fill_golden_redshifts(z, rank);
  return z;
}

#endif
