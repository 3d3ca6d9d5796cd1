// Distances and growth factors on every path an input can take: split like the result
// (converted straight from the rank's own storage), and split differently (another
// communicator, extra slabs, more dimensions; converted through transfers). Every result
// is compared bit for bit with a serial model of the table forms' arithmetic (the grid over
// the valid redshifts' range, its running sums and the interpolation), element by element
// in the order the library documents, at every rank count.
#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "cosmology/cosmology.h"
#include "framework/attribute/attribute_queries.h"
#include "tests/support/attribute_io.h"
#include "tests/support/cosmology_models.h"
#include "tests/support/input_layouts.h"
#include "tests/support/test_support.h"

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

bool valid(double z) { return std::isfinite(z) && z > -1.0; }

// ---- Serial model of the distance operation ----

struct distance_model {
  std::vector<double> entries = std::vector<double>(1000);
  double a_min = 0.0;
  double step = 0.0;

  // The grid of the valid redshifts' range (the host's min and max skip NaN; when either
  // is not a valid redshift, the valid elements decide; none at all give z = 0).
  distance_model(const cosmology& c, const std::vector<double>& z) {
    double lo = inf, hi = -inf;
    for (double v : z)
      if (!std::isnan(v)) lo = std::min(lo, v), hi = std::max(hi, v);
    if (!valid(lo) || !valid(hi)) {
      lo = inf, hi = -inf;
      for (double v : z)
        if (valid(v)) lo = std::min(lo, v), hi = std::max(hi, v);
      if (lo > hi) lo = hi = 0.0;
    }
    double a_max = 1.1 / (1.0 + lo);
    if (!(a_max > 1.0)) a_max = 1.1;
    a_min = 0.5 / (1.0 + hi);
    step = (a_max - a_min) / 999;
    const double l = 300000.0 * step;
    entries[0] = 0.5 * l / (a_min * a_min * c.hubble(a_min) + 0.01);
    double m = a_min + step / 2;
    for (int i = 1; i < 1000; ++i) {
      entries[i] = entries[i - 1] + l / (m * m * c.hubble(m));
      m += step;
    }
  }

  double lookup(double x) const {
    const double p = (x - a_min) / step;
    const int i = p >= 998 ? 998 : (p > 0 ? static_cast<int>(p) : 0);
    const double f = p - i;
    return (1.0 - f) * entries[i] + f * entries[i + 1];
  }
};

std::vector<double> model_distances(const cosmology& c, const std::vector<double>& z,
                                    int type, int h_units) {
  const distance_model t(c, z);
  const double s = h_units != 0 ? 1.0 : 1.0 / c.h;
  const double omega_k = (1.0 - c.omega_matter) - c.omega_lambda;
  const double x = 300000.0 / (100.0 * std::sqrt(std::fabs(omega_k)));
  const int sign = omega_k == 0.0 ? 0 : c.curvature_sign;
  const double chi0 = t.lookup(1.0);
  std::vector<double> d;
  for (double zj : z) {
    if (!valid(zj)) {
      d.push_back(nan_value);
      continue;
    }
    const double r = 1.0 + zj;
    const double v = chi0 - t.lookup(1.0 / r);
    // Left to right, as written: s X sin(V/X) / R is ((s X) sin(V/X)) / R.
    const double wave = sign == 1 ? std::sin(v / x) : std::sinh(v / x);
    switch (type) {
      case 0: d.push_back(s * v); break;
      case 1: d.push_back(s * v / r); break;
      case 2: d.push_back(sign == 0 ? s * v / r : s * x * wave / r); break;
      default: d.push_back(sign == 0 ? s * v * r : s * x * wave * r); break;
    }
  }
  return d;
}

// ---- Serial model of the growth operation ----

std::vector<double> model_growth(const cosmology& c, const std::vector<double>& z) {
  std::vector<double> table(10001, 0.0);
  double sum = 0.0;
  for (int i = 1; i <= 10000; ++i) {
    const double a = i * 0.0001;
    const double e = c.hubble(a) / 100.0;
    const double ae = a * e;
    sum = sum + 0.0001 / (ae * ae * ae);
    table[i] = sum * (e * (c.omega_matter * 2.5));
  }
  std::vector<double> d;
  for (double zj : z) {
    if (std::isnan(zj) || zj == -1.0) {
      d.push_back(nan_value);
      continue;
    }
    const double a = 1.0 / (1.0 + zj);
    const double p = a / 0.0001;
    if (p >= 10000) {
      d.push_back(table[10000]);
    } else if (p <= -1) {
      d.push_back(table[0]);
    } else {
      const int u = static_cast<int>(p);
      const double f = (a - u * 0.0001) / 0.0001;
      d.push_back((1.0 - f) * table[u] + f * table[u + 1]);
    }
  }
  return d;
}

using fentra_test::communicator;
using fentra_test::expect_same_bits;
using fentra_test::laid_out;

// ---- Inputs ----

// Redshifts that reach every case of both lookups: z = 0, the ranges the grids cover,
// values just past -1, and the invalid ones, in an order that spreads them over ranks.
std::vector<double> redshifts(int n, bool with_invalid) {
  std::vector<double> z(n);
  for (int i = 0; i < n; ++i) z[i] = 8.0 * std::fmod(i * 0.6180339887498949, 1.0);
  if (n > 0) z[0] = 0.0;
  if (with_invalid && n >= 8) {
    const double special[] = {nan_value, -1.0, -1.5, inf, -0.999999, -inf};
    for (int k = 0; k < 6; ++k) z[(k * 7 + 3) % n] = special[k];
  }
  return z;
}

struct layout_case {
  std::string name;
  bool reversed;   // another communicator in reverse rank order
  bool duplicate;  // another communicator handle over the same ranks
  int extra;       // extra slabs on the last rank
  int columns;     // 0: one dimension; otherwise a second dimension of this length
};

std::vector<layout_case> layouts() {
  return {{"split like the result", false, false, 0, 0},
          {"extra slabs", false, false, 2, 0},
          {"duplicated communicator", false, true, 0, 0},
          {"reversed communicator", true, false, 0, 0},
          {"two dimensions", false, false, 0, 2},
          {"reversed communicator with extra slabs", true, false, 1, 0}};
}

// Element counts: empty ranks, an uneven split, a larger one.
std::vector<int> counts() { return {1, 2 * fentra_test::size() + 1, 997}; }

template <class T>
void run_layout(const layout_case& l, int n, const std::vector<double>& z,
                const std::function<void(Attribute&)>& check) {
  std::vector<int> dims{n};
  if (l.columns > 0) {
    if (n % l.columns != 0) return;
    dims = {n / l.columns, l.columns};
  }
  if (l.reversed || l.duplicate) {
    const communicator other(l.reversed);
    Attribute input = laid_out<T>(z, dims, other.comm, l.extra);
    check(input);
  } else {
    Attribute input = laid_out<T>(z, dims, MPI_COMM_WORLD, l.extra);
    check(input);
  }
}

TEST(LocalPaths, DistancesEqualTheTableArithmeticOnEveryLayout) {
  const std::vector<fentra_test::named_model> models = {
      {"flat", 0.27, 0.73, 0}, {"closed", 0.3, 0.8, 1}, {"open", 0.3, 0.6, -1}};
  const mpi_counter::snapshot before;
  for (const layout_case& l : layouts()) {
    for (int n : counts()) {
      for (bool invalid : {false, true}) {
        const std::vector<double> z = redshifts(n + (l.columns > 0 ? n % 2 : 0), invalid);
        const int count = static_cast<int>(z.size());
        for (const fentra_test::named_model& m : models) {
          cosmology c = m.model();
          for (int type = 0; type <= 3; ++type) {
            const int h_units = type % 2;
            const std::string what = l.name + ", " + std::to_string(count) + " elements" +
                                     (invalid ? " with invalid ones" : "") + ", " + m.name +
                                     " model, type " + std::to_string(type);
            run_layout<double>(l, count, z, [&](Attribute& input) {
              Attribute* d = c.redshift_to_distance(input, type, h_units);
              expect_same_bits(fentra_test::read_all<double>(*d), model_distances(c, z, type, h_units),
                               what);
              delete d;
            });
          }
        }
      }
    }
  }
  fentra_test::expect_nothing_left(before, "after every distance call");
}

TEST(LocalPaths, FloatDistancesEqualTheWidenedDoubles) {
  cosmology c;
  for (const layout_case& l : layouts()) {
    const std::vector<double> wide = redshifts(2 * fentra_test::size() + 5, true);
    std::vector<double> z;
    for (double v : wide) z.push_back(static_cast<double>(static_cast<float>(v)));
    run_layout<float>(l, static_cast<int>(z.size()), z, [&](Attribute& input) {
      Attribute* d = c.redshift_to_distance(input, 3, 1);
      expect_same_bits(fentra_test::read_all<double>(*d), model_distances(c, z, 3, 1), l.name);
      delete d;
    });
  }
}

TEST(LocalPaths, GrowthEqualsTheTableArithmeticOnEveryLayout) {
  const mpi_counter::snapshot before;
  cosmology c;
  for (const layout_case& l : layouts()) {
    for (int n : counts()) {
      const std::vector<double> z = redshifts(n + (l.columns > 0 ? n % 2 : 0), true);
      const int count = static_cast<int>(z.size());
      run_layout<double>(l, count, z, [&](Attribute& input) {
        fentra_test::stderr_capture messages;
        Attribute g = c.redshift_to_growth(input);
        const std::string what = l.name + ", " + std::to_string(count) + " elements";
        EXPECT_EQ(messages.text(), "") << what;
        EXPECT_EQ(g.name, "z") << what;
        EXPECT_EQ(g.context, input.context) << what;
        // The copy has the input's dimensions and no extra slabs: every element converted.
        expect_same_bits(fentra_test::read_all<double>(g), model_growth(c, z), what);
        if (l.extra == 0)
          expect_same_bits(fentra_test::read_all<double>(input, count), z, what + ": input kept");
      });
    }
  }
  fentra_test::expect_nothing_left(before, "after every growth call");
}

TEST(LocalPaths, FloatGrowthEqualsTheWidenedDoublesOnEveryLayout) {
  cosmology c;
  for (const layout_case& l : layouts()) {
    const std::vector<double> wide = redshifts(2 * fentra_test::size() + 6, true);
    std::vector<double> z;
    for (double v : wide) z.push_back(static_cast<double>(static_cast<float>(v)));
    run_layout<float>(l, static_cast<int>(z.size()), z, [&](Attribute& input) {
      fentra_test::stderr_capture messages;
      Attribute g = c.redshift_to_growth(input);
      EXPECT_EQ(messages.text(), "") << l.name;
      EXPECT_EQ(g.type, TYPE_DOUBLE) << l.name;
      EXPECT_EQ(g.name, "z") << l.name;
      EXPECT_EQ(g.context, input.context) << l.name;
      expect_same_bits(fentra_test::read_all<double>(g), model_growth(c, z), l.name);
    });
  }
}

// ---- Inputs on part of the ranks ----

// MPI_COMM_WORLD split into a lower and an upper half (one half on one rank); FENTRA_COMM
// stays MPI_COMM_WORLD, and each half converts its own attribute.
struct half_of_the_ranks {
  MPI_Comm comm = MPI_COMM_NULL;
  int half = 0;
  half_of_the_ranks() : half(2 * fentra_test::rank() >= fentra_test::size() ? 1 : 0) {
    MPI_Comm_split(MPI_COMM_WORLD, half, fentra_test::rank(), &comm);
  }
  ~half_of_the_ranks() { MPI_Comm_free(&comm); }
  half_of_the_ranks(const half_of_the_ranks&) = delete;
  half_of_the_ranks& operator=(const half_of_the_ranks&) = delete;
};

// Every element of an attribute on any communicator: each rank reads the whole of it
// (reads only, after every rank's writes).
template <class T>
std::vector<T> read_whole(const Attribute& a, int n, MPI_Comm comm) {
  MPI_Barrier(comm);
  std::vector<T> all(n);
  if (n > 0) a.get<T>(0, n - 1, all.data());
  MPI_Barrier(comm);
  return all;
}

// The ranges each rank converts are its own in the input's communicator: no element keeps
// its redshift, whatever the rank's place in FENTRA_COMM.
template <class T>
void expect_growth_on_halves(int extra) {
  cosmology c;
  const half_of_the_ranks part;
  int part_size = 0;
  MPI_Comm_size(part.comm, &part_size);
  const int n = 3 * part_size + 1;
  std::vector<double> z = redshifts(n, true);
  for (double& v : z) v = static_cast<double>(static_cast<T>(v + 0.25 * part.half));
  const std::string what = std::string(sizeof(T) == 4 ? "float" : "double") + " input, half " +
                           std::to_string(part.half) + (extra > 0 ? ", extra slabs" : "");
  Attribute input = laid_out<T>(z, {n}, part.comm, extra);
  fentra_test::stderr_capture messages;
  Attribute g = c.redshift_to_growth(input);
  EXPECT_EQ(messages.text(), "") << what;
  EXPECT_EQ(g.type, TYPE_DOUBLE) << what;
  expect_same_bits(read_whole<double>(g, n, part.comm), model_growth(c, z), what);
}

TEST(LocalPaths, GrowthOfAttributesOnHalvesOfTheRanks) {
  const mpi_counter::snapshot before;
  for (int extra : {0, 2}) {
    expect_growth_on_halves<double>(extra);
    expect_growth_on_halves<float>(extra);
  }
  fentra_test::expect_nothing_left(before, "after every growth call");
}

}  // namespace
