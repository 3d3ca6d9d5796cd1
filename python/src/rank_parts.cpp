#include "rank_parts.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace {

index_range overlap(index_range a, index_range b) {
  return {std::max(a.first, b.first), std::min(a.last, b.last)};
}

}  // namespace

rank_parts::rank_parts(MPI_Comm comm, std::size_t local_count) : comm_(comm) {
  int size = 0;
  MPI_Comm_rank(comm, &rank_);
  MPI_Comm_size(comm, &size);
  unsigned long long mine = local_count;
  std::vector<unsigned long long> counts(size);
  MPI_Allgather(&mine, 1, MPI_UNSIGNED_LONG_LONG, counts.data(), 1, MPI_UNSIGNED_LONG_LONG, comm);

  unsigned long long sum = 0;
  for (unsigned long long c : counts) sum += c;
  if (sum > static_cast<unsigned long long>(INT_MAX))
    throw std::overflow_error("fentracosmology: the ranks' parts hold " + std::to_string(sum) +
                              " elements together; a call takes at most " +
                              std::to_string(INT_MAX));
  parts_.reserve(size);
  int first = 0;
  for (unsigned long long c : counts) {
    parts_.push_back({first, first + static_cast<int>(c) - 1});
    first += static_cast<int>(c);
  }
  total_ = first;
}

bool rank_parts::matches(const std::vector<index_range>& owned) const {
  for (int k = 0; k < ranks(); ++k) {
    const index_range p = parts_[k], o = owned[k];
    if (p.count() != o.count() || (!p.empty() && p.first != o.first)) return false;
  }
  return true;
}

rank_parts::exchange rank_parts::plan(const std::vector<index_range>& from,
                                      const std::vector<index_range>& to) const {
  const int n = ranks();
  exchange e{std::vector<int>(n, 0), std::vector<int>(n, 0), std::vector<int>(n, 0),
             std::vector<int>(n, 0)};
  const index_range mine_from = from[rank_], mine_to = to[rank_];
  for (int k = 0; k < n; ++k) {
    const index_range out = overlap(mine_from, to[k]);
    if (!out.empty()) {
      e.send_counts[k] = out.count();
      e.send_offsets[k] = out.first - mine_from.first;
    }
    const index_range in = overlap(from[k], mine_to);
    if (!in.empty()) {
      e.receive_counts[k] = in.count();
      e.receive_offsets[k] = in.first - mine_to.first;
    }
  }
  return e;
}

void rank_parts::scatter(const double* part, const std::vector<index_range>& owned,
                         double* held) const {
  const exchange e = plan(parts_, owned);
  MPI_Alltoallv(part, e.send_counts.data(), e.send_offsets.data(), MPI_DOUBLE, held,
                e.receive_counts.data(), e.receive_offsets.data(), MPI_DOUBLE, comm_);
}

void rank_parts::gather(const double* held, const std::vector<index_range>& owned,
                        double* part) const {
  const exchange e = plan(owned, parts_);
  MPI_Alltoallv(held, e.send_counts.data(), e.send_offsets.data(), MPI_DOUBLE, part,
                e.receive_counts.data(), e.receive_offsets.data(), MPI_DOUBLE, comm_);
}
