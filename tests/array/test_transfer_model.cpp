// Randomised transfers checked against a serial model. Every rank draws the same random
// numbers from one fixed seed and keeps a plain vector of the whole array in step; in each
// step one random rank writes a random element range or block, then another rank reads a
// random range back, with barriers between the steps so that no two ranks touch one window
// at the same time. Shapes run from 1-D to 3-D, with first dimensions shorter than the rank
// count and extra slabs on the last rank.
#include <gtest/gtest.h>
#include <mpi.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/array/da.h"
#include "tests/support/block_rule.h"
#include "tests/support/element_values.h"
#include "tests/support/test_support.h"

using fentra_test::rank;
using fentra_test::size;

namespace {

// splitmix64: the same sequence on every rank and with every standard library.
class draws {
 public:
  explicit draws(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }  // inclusive

 private:
  std::uint64_t state_;
};

using fentra_test::value_at;

// The order of the sweep fixes the draws each element type gets.
using transfer_order =
    fentra_test::type_list<double, float, int, char, Vector2, Vector3, fftw_complex>;

struct model_shape {
  std::vector<int> dims;
  int extra;
  std::vector<int> starts;  // first global element of each rank, then one past the end
  int end() const { return starts.back(); }
  std::string text() const {
    std::ostringstream o;
    o << "dims (";
    for (std::size_t i = 0; i < dims.size(); ++i) o << (i ? ", " : "") << dims[i];
    o << ") extra " << extra;
    return o.str();
  }
};

model_shape draw_shape(draws& d) {
  const int n = size();
  model_shape s;
  const int n_dims = d.between(1, 3);
  s.dims.push_back(d.between(1, 2 * n + 2));  // often fewer slabs than ranks at 7 ranks
  for (int i = 1; i < n_dims; ++i) s.dims.push_back(d.between(1, 4));
  s.extra = d.below(3) == 0 ? d.between(1, 2) : 0;
  const fentra_test::block_rule rule(s.dims, n, s.extra);
  for (int k = 0; k < n; ++k) s.starts.push_back(rule.elements(k).first);
  s.starts.push_back(rule.element_end());
  return s;
}

// Row-major global index of every element of the block lower..upper, in buffer order.
std::vector<int> block_elements(const std::vector<int>& dims, const std::vector<int>& lower,
                                const std::vector<int>& upper) {
  std::vector<int> out;
  std::vector<int> at = lower;
  for (;;) {
    int g = 0;
    for (std::size_t i = 0; i < dims.size(); ++i) g = g * dims[i] + at[i];
    out.push_back(g);
    int i = static_cast<int>(dims.size()) - 1;
    while (i >= 0 && at[i] == upper[i]) at[i] = lower[i], --i;
    if (i < 0) return out;
    ++at[i];
  }
}

template <class T> void run_model(draws& d, int shapes, int steps) {
  const int n = size();
  long tag = 1;
  for (int trial = 0; trial < shapes; ++trial) {
    const model_shape s = draw_shape(d);
    SCOPED_TRACE(s.text());
    da<T> a;
    a.da_create(s.dims, MPI_COMM_WORLD, s.extra);
    std::vector<T> model(s.end());
    for (int g = 0; g < s.end(); ++g) model[g] = value_at<T>(tag++);
    const int mine = s.starts[rank()], mine_end = s.starts[rank() + 1];
    for (int g = mine; g < mine_end; ++g) a.da_set(g - mine, model[g]);
    MPI_Barrier(MPI_COMM_WORLD);

    for (int step = 0; step < steps; ++step) {
      const int writer = d.below(n);
      const bool as_block = d.below(2) == 0;
      std::vector<int> targets;  // global elements written, in buffer order
      std::vector<int> lower(s.dims.size()), upper(s.dims.size());
      int first = 0, last = 0;
      if (as_block) {
        for (std::size_t i = 0; i < s.dims.size(); ++i) {
          lower[i] = d.below(s.dims[i]);
          upper[i] = d.between(lower[i], s.dims[i] - 1);
        }
        targets = block_elements(s.dims, lower, upper);
      } else {
        first = d.below(s.end());  // extra slabs included
        last = d.between(first, s.end() - 1);
        for (int g = first; g <= last; ++g) targets.push_back(g);
      }
      const bool via_putF = as_block && d.below(2) == 0;
      std::vector<T> buffer(targets.size());
      for (T& v : buffer) v = value_at<T>(tag++);
      if (rank() == writer) {
        int result = 0;
        if (!as_block)
          result = a.da_put(first, last, buffer.data());
        else if (via_putF)
          result = a.da_putF(lower, upper, buffer.data());
        else
          result = a.da_put(lower, upper, buffer.data());
        EXPECT_EQ(result, 0) << "step " << step;
      }
      for (std::size_t j = 0; j < targets.size(); ++j) model[targets[j]] = buffer[j];
      MPI_Barrier(MPI_COMM_WORLD);

      const int reader = n == 1 ? 0 : (writer + d.between(1, n - 1)) % n;
      const int read_first = d.below(s.end());
      const int read_last = d.between(read_first, s.end() - 1);
      if (rank() == reader) {
        std::vector<T> got(read_last - read_first + 1, value_at<T>(-1));
        EXPECT_EQ(a.da_get(read_first, read_last, got.data()), 0);
        const std::vector<T> expected(model.begin() + read_first, model.begin() + read_last + 1);
        EXPECT_EQ(got, expected) << "step " << step << ": rank " << reader << " read " << read_first
                                 << " to " << read_last << " after rank " << writer
                                 << (as_block ? " wrote a block" : " wrote a range");
      }
      MPI_Barrier(MPI_COMM_WORLD);
    }
    int wrong = 0;
    for (int g = mine; g < mine_end; ++g) wrong += !(a.da_get_access(g - mine) == model[g]);
    EXPECT_EQ(wrong, 0) << "elements of rank " << rank() << " that differ from the model";
  }
}

// Shapes and steps per element type: the most for double, where a fault shows first.
template <class T> constexpr int model_shapes = 30;
template <> constexpr int model_shapes<double> = 60;
template <> constexpr int model_shapes<float> = 20;
template <> constexpr int model_shapes<char> = 20;
template <> constexpr int model_shapes<Vector2> = 20;
template <class T> constexpr int model_steps = std::is_same<T, double>::value ? 40 : 30;

TEST(TransferModel, RandomRangesAndBlocksMatchASerialModel) {
  mpi_counter::snapshot start;
  draws d(0x5EEDF00Dull);
  fentra_test::for_each_type(transfer_order{}, [&d](auto element) {
    using T = decltype(element);
    SCOPED_TRACE(fentra_test::type_name<T>());
    run_model<T>(d, model_shapes<T>, model_steps<T>);
  });
  fentra_test::expect_nothing_left(start);
}

}  // namespace
