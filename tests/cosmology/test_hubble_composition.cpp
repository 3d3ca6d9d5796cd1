// hubble(Attribute&) builds its sums straight into their arrays. Its results must be the
// bits of the documented composition (pow, quotients, sums, sqrt, a product) with the
// attribute sums of the framework, for double and float scale factors, ordinary and
// extreme, at every rank count.
#include <gtest/gtest.h>
#include <mpi.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "cosmology/cosmology.h"
#include "framework/attribute/attribute_sum.h"
#include "host/attribute_arithmetic.h"
#include "tests/support/attribute_io.h"
#include "tests/support/bits.h"
#include "tests/support/test_support.h"

namespace {

using fentra_test::make_attribute;
using fentra_test::read_all;

// The documented steps, each sum through the attribute sums.
Attribute composed_hubble(const cosmology& c, Attribute& a) {
  const double omega_k = (1.0 - c.omega_matter) - c.omega_lambda;
  Attribute a2 = pow(a, 2.0);
  Attribute k = omega_k / a2;
  Attribute_Scalar l = c.omega_lambda;
  Attribute a3 = pow(a, 3.0);
  Attribute m = c.omega_matter / a3;
  Attribute s1 = m + l;
  Attribute s2 = s1 + k;
  Attribute r = sqrt(s2);
  return 100.0 * r;
}

template <class T>
std::vector<T> scale_factors(int n) {
  std::vector<T> a(n);
  for (int i = 0; i < n; ++i) a[i] = static_cast<T>(0.01 + 1.5 * std::fmod(i * 0.7548776662, 1.0));
  const T special[] = {T(0), T(-0.5), std::numeric_limits<T>::infinity(),
                       std::numeric_limits<T>::quiet_NaN(), T(1), T(1e-30)};
  for (int k = 0; k < 6 && k < n; ++k) a[(5 * k + 1) % n] = special[k];
  return a;
}

// Every element of the two results, read by the type they hold, bit for bit.
template <class R>
int differing_elements(const Attribute& got, const Attribute& want) {
  const std::vector<R> g = read_all<R>(got);
  const std::vector<R> w = read_all<R>(want);
  EXPECT_EQ(g.size(), w.size());
  int wrong = 0;
  for (std::size_t i = 0; i < g.size() && i < w.size(); ++i)
    wrong += !fentra_test::same_bits(g[i], w[i]);
  return wrong;
}

template <class T>
void expect_composition(const cosmology& c, int n) {
  Attribute a = make_attribute(scale_factors<T>(n), "a");
  const mpi_counter::snapshot before;
  {
    Attribute h = const_cast<cosmology&>(c).hubble(a);
    Attribute reference = composed_hubble(c, a);
    ASSERT_EQ(h.type, reference.type);
    EXPECT_EQ(h.context, a.context);
    EXPECT_EQ(h.name, "");
    ASSERT_TRUE(h.type == TYPE_DOUBLE || h.type == TYPE_FLOAT);
    fentra_test::stderr_capture messages;
    const int wrong = h.type == TYPE_DOUBLE ? differing_elements<double>(h, reference)
                                            : differing_elements<float>(h, reference);
    EXPECT_EQ(wrong, 0) << n << " elements";
    EXPECT_EQ(messages.text(), "") << "every element was read";
  }
  fentra_test::expect_nothing_left(before);
}

TEST(HubbleComposition, DirectSumsGiveTheBitsOfTheAttributeSums) {
  cosmology flat;
  cosmology open;
  open.omega_matter = 0.3;
  open.omega_lambda = 0.6;
  for (int n : {1, 2 * fentra_test::size() + 3, 500}) {
    expect_composition<double>(flat, n);
    expect_composition<double>(open, n);
    expect_composition<float>(flat, n);
  }
}

}  // namespace
