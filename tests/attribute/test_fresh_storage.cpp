// Fresh storage holds its value before any other rank can reach it: every operation that
// creates an array and sets its elements (the value constructor, copies, re-creating
// assignments, sums, the host arithmetic) sets them before the collective window creation.
// Otherwise a rank that has returned from the operation and puts into another rank's
// elements can be overwritten by that rank's own, later, initialisation.
#include <gtest/gtest.h>
#include <mpi.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/array/own_storage.h"
#include "framework/attribute/attribute_queries.h"
#include "framework/attribute/attribute_sum.h"
#include "host/attribute_arithmetic.h"
#include "tests/support/attribute_io.h"
#include "tests/support/test_support.h"

namespace {

// What the memory of every window held at its creation, by base address (the latest
// window over an address wins).
class window_contents {
 public:
  window_contents() {
    mpi_counter::observe_window_creation([this](const void* base, long bytes) {
      const char* first = static_cast<const char*>(base);
      if (first != nullptr) at_creation_[base].assign(first, first + bytes);
    });
  }
  ~window_contents() { mpi_counter::observe_window_creation(nullptr); }
  window_contents(const window_contents&) = delete;
  window_contents& operator=(const window_contents&) = delete;

  // Fails unless the window over this rank's storage of a was created over exactly the
  // elements the rank holds now.
  void expect_set_at_creation(const Attribute& a, const std::string& what) const {
    ASSERT_NE(a.data, nullptr) << what;
    boost::apply_visitor(
        [&](const auto& array) {
          const std::size_t bytes =
              static_cast<std::size_t>(array.da_local_count()) * sizeof(*array.da_data);
          if (bytes == 0) return;
          const auto found = at_creation_.find(array.da_data);
          ASSERT_NE(found, at_creation_.end()) << what << ": no window over the storage";
          ASSERT_GE(found->second.size(), bytes) << what;
          EXPECT_EQ(std::memcmp(found->second.data(), array.da_data, bytes), 0)
              << what << ": the storage was set after its window was created";
        },
        *a.data);
  }

 private:
  std::map<const void*, std::vector<char>> at_creation_;
};

struct fresh_case {
  std::string name;
  std::function<Attribute(double offset)> make;
};

// Element g of a ramp attribute: distinct in every case, so memory left over from an
// earlier case cannot pass for the value.
Attribute ramp(int n, double offset) {
  return fentra_test::shaped_attribute<double>({n}, [offset](int g) { return offset + 0.5 * g; });
}

std::vector<fresh_case> cases(int n) {
  return {
      {"value constructor, double", [n](double v) { return Attribute(n, v); }},
      {"value constructor, Vector3", [n](double v) { return Attribute(n, Vector3{v, -v, 2 * v}); }},
      {"copy constructor", [n](double v) {
         const Attribute source = ramp(n, v);
         return Attribute(source);
       }},
      {"set_attribute on an attribute without a value", [n](double v) {
         const Attribute source = ramp(n, v);
         Attribute a;
         a.set_attribute(*source.data);
         return a;
       }},
      {"set_attribute re-creating for other dimensions", [n](double v) {
         const Attribute source = ramp(n, v);
         Attribute a(n + 1, 0.0);
         a.set_attribute(*source.data);
         return a;
       }},
      {"set_attribute of another element type", [n](double v) {
         const Attribute source = ramp(n, v);
         Attribute a(n, 1.0f);
         a.set_attribute(*source.data);
         return a;
       }},
      {"sum of two attributes", [n](double v) {
         Attribute a = ramp(n, v);
         Attribute b = ramp(n, 2 * v);
         return a + b;
       }},
      {"sum with a number", [n](double v) {
         Attribute a = ramp(n, v);
         return a + Attribute_Scalar(v);
       }},
      {"pow", [n](double v) { return pow(ramp(n, v), 2.0); }},
      {"quotient", [n](double v) { return 2.0 / ramp(n, v); }},
      {"product", [n](double v) { return 3.0 * ramp(n, v); }},
      {"sqrt", [n](double v) { return sqrt(ramp(n, v)); }},
  };
}

TEST(FreshStorage, ElementsAreSetBeforeTheWindowIsCreated) {
  const int n = 3 * fentra_test::size() + 2;
  double offset = 1.0;
  for (const fresh_case& c : cases(n)) {
    const window_contents contents;
    const Attribute a = c.make(offset += 10.0);
    contents.expect_set_at_creation(a, c.name);
  }
}

// The fault itself: right after a collective creation returns, each rank puts into the
// last element of the next rank, then every rank checks that its own last element holds
// what was put. Lost writes are rare (a few in a thousand at 7 ranks), so many cheap
// repetitions; the test above catches the cause every time.
TEST(FreshStorage, PutRightAfterCreationIsKept) {
  const int ranks = fentra_test::size();
  if (ranks < 2) GTEST_SKIP() << "needs another rank to put";
  const int me = fentra_test::rank();
  const int next = (me + 1) % ranks;
  const int previous = (me + ranks - 1) % ranks;
  const int n = 4 * ranks;
  constexpr int repetitions = 1000;
  const std::vector<std::function<Attribute()>> creations = {
      [n] { return Attribute(n, -1.0); },
      [n] {
        const Attribute source(n, -2.0);
        return Attribute(source);
      }};
  int lost = 0;
  for (int r = 0; r < repetitions; ++r) {
    for (const std::function<Attribute()>& create : creations) {
      Attribute a = create();
      const int target = attribute_distribution_index(a, next)[1];
      double put = 1000.0 * me + r;
      a.put<double>(target, target, &put);
      MPI_Barrier(MPI_COMM_WORLD);
      const da<double>& mine = boost::get<da<double>>(*a.data);
      const own_storage<double> own(mine);
      if (own.data()[mine.da_local_count() - 1] != 1000.0 * previous + r) ++lost;
    }
  }
  EXPECT_EQ(lost, 0) << "puts lost of " << 2 * repetitions;
}

}  // namespace
