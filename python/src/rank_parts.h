#ifndef FENTRA_PYTHON_RANK_PARTS_H
#define FENTRA_PYTHON_RANK_PARTS_H

#include <mpi.h>

#include <cstddef>
#include <vector>

#include "framework/array/slab_distribution.h"

// The local parts that the ranks of a communicator hand in, of any lengths, laid out one
// after another in rank order as one global index space; and the moves between those parts
// and the ranges that a distributed attribute gives each rank.
class rank_parts {
 public:
  // Collective over comm: every rank gives the length of its own part. Throws
  // std::overflow_error, on every rank alike, when the parts together do not fit the
  // 32-bit element count of an attribute.
  rank_parts(MPI_Comm comm, std::size_t local_count);

  MPI_Comm comm() const { return comm_; }
  int rank() const { return rank_; }
  int ranks() const { return static_cast<int>(parts_.size()); }
  int total() const { return total_; }
  index_range part_of(int rank) const { return parts_[rank]; }
  index_range own_part() const { return parts_[rank_]; }

  // True when every rank's part is exactly the range it holds (owned has one entry per
  // rank): then nothing needs to move. The same answer on every rank.
  bool matches(const std::vector<index_range>& owned) const;

  // Collective. Moves this rank's part (own_part().count() values) into the range this rank
  // holds, owned[rank()] (owned[rank()].count() values), and back.
  void scatter(const double* part, const std::vector<index_range>& owned, double* held) const;
  void gather(const double* held, const std::vector<index_range>& owned, double* part) const;

 private:
  // Counts and displacements of an exchange in which this rank sends `from`'s overlaps
  // with the ranges `to` gives every rank.
  struct exchange {
    std::vector<int> send_counts, send_offsets, receive_counts, receive_offsets;
  };
  exchange plan(const std::vector<index_range>& from, const std::vector<index_range>& to) const;

  MPI_Comm comm_;
  int rank_ = 0;
  int total_ = 0;
  std::vector<index_range> parts_;
};

#endif
