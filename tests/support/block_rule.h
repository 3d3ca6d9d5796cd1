#ifndef FENTRA_TESTS_BLOCK_RULE_H
#define FENTRA_TESTS_BLOCK_RULE_H

// The block distribution as the tests model it, written out independently of the library:
// the slabs of the first dimension are dealt out one at a time in rounds (slab s goes to
// rank s % n), so the first d0 % n ranks take one slab more; the last rank then also holds
// the extra slabs beyond the end of the first dimension. Element ranges are slab ranges
// times the elements per slab (none when the first dimension is 0).
#include <vector>

namespace fentra_test {

// An inclusive range of global indices; empty when last == first - 1.
struct span {
  int first;
  int last;
  int count() const { return last - first + 1; }
  bool operator==(const span& o) const { return first == o.first && last == o.last; }
};

class block_rule {
 public:
  block_rule(const std::vector<int>& dims, int n_ranks, int extra = 0)
      : per_slab_(1), extra_(extra) {
    const int d0 = dims.empty() ? 0 : dims[0];
    for (std::size_t i = 1; i < dims.size(); ++i) per_slab_ *= dims[i];
    if (d0 == 0) per_slab_ = 0;
    share_.assign(n_ranks, 0);
    for (int s = 0; s < d0; ++s) ++share_[s % n_ranks];
    int next = 0;
    for (int k = 0; k < n_ranks; ++k) {
      first_.push_back(next);
      next += share_[k] + (k == n_ranks - 1 ? extra : 0);
      last_.push_back(next - 1);
    }
  }

  int n_ranks() const { return static_cast<int>(share_.size()); }
  int per_slab() const { return per_slab_; }
  int extra() const { return extra_; }
  // Slabs of the first dimension that rank k holds, extra slabs not counted.
  int share(int k) const { return share_[k]; }
  // Slabs rank k holds, extra slabs included; the last slab of each rank is the table
  // every array keeps.
  span slabs(int k) const { return {first_[k], last_[k]}; }
  const std::vector<int>& last_slabs() const { return last_; }
  // Global elements rank k stores, extra slabs included.
  span elements(int k) const { return {per_slab_ * first_[k], per_slab_ * (last_[k] + 1) - 1}; }
  // Global elements of rank k's share, extra slabs not counted.
  span share_elements(int k) const {
    return {per_slab_ * first_[k], per_slab_ * (first_[k] + share_[k]) - 1};
  }
  std::vector<span> all_elements() const {
    std::vector<span> out;
    for (int k = 0; k < n_ranks(); ++k) out.push_back(elements(k));
    return out;
  }
  // One past the last element of the last rank.
  int element_end() const { return elements(n_ranks() - 1).last + 1; }

 private:
  std::vector<int> share_;
  std::vector<int> first_;
  std::vector<int> last_;
  int per_slab_;
  int extra_;
};

}  // namespace fentra_test

#endif
