// The precise forms on every path an input can take: split like the result (converted
// straight from the rank's own storage) and split differently (another communicator,
// extra slabs, more dimensions, converted through transfers), for double and float input.
// Every result is compared bit for bit with the same operation computed by each rank
// alone on the whole input, so results are the same on every path and at every rank count.
#include <gtest/gtest.h>
#include <mpi.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "cosmology/cosmology.h"
#include "tests/support/attribute_io.h"
#include "tests/support/cosmology_models.h"
#include "tests/support/input_layouts.h"
#include "tests/support/test_support.h"

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

struct operation {
  std::string name;
  double input_scale;  // redshifts for the forward forms, distances in Mpc for the inverse
  std::function<Attribute(cosmology&, Attribute&)> run;
};

using fentra_test::taken;

std::vector<operation> operations() {
  std::vector<operation> ops;
  for (int type = 0; type <= 3; ++type)
    ops.push_back({"redshift_to_distance_precise type " + std::to_string(type), 1.0,
                   [type](cosmology& c, Attribute& z) {
                     return taken(c.redshift_to_distance_precise(z, type, type % 2));
                   }});
  for (int normalisation : {0, 1})
    ops.push_back({"redshift_to_growth_precise normalisation " + std::to_string(normalisation),
                   1.0, [normalisation](cosmology& c, Attribute& z) {
                     return c.redshift_to_growth_precise(z, normalisation);
                   }});
  ops.push_back({"redshift_to_growth_rate", 1.0,
                 [](cosmology& c, Attribute& z) { return c.redshift_to_growth_rate(z); }});
  ops.push_back({"distance_to_redshift", 1500.0, [](cosmology& c, Attribute& d) {
                   return taken(c.distance_to_redshift(d, 0));
                 }});
  return ops;
}

const fentra_test::named_model models[] = {
    {"flat", 0.27, 0.73, 0}, {"closed", 0.3, 0.8, 1}, {"open", 0.3, 0.6, -1}};

// Values over [0, 8 scale), blueshifts, z = 0 and the invalid ones, spread over the ranks.
std::vector<double> inputs(int n, double scale) {
  std::vector<double> v(n);
  for (int i = 0; i < n; ++i) v[i] = 8.0 * scale * std::fmod(i * 0.6180339887498949, 1.0);
  if (n > 0) v[0] = 0.0;
  const double special[] = {nan_value, -1.0, -0.5, inf, -0.999999, -inf, -0.01};
  if (n >= 16)
    for (int k = 0; k < 7; ++k) v[(k * 7 + 3) % n] = special[k];
  return v;
}

// The operation computed by this rank alone on all of the input: FENTRA_COMM is this rank
// for the time of the call.
template <class T>
std::vector<double> alone(const operation& op, cosmology& c, const std::vector<double>& values) {
  const MPI_Comm world = FENTRA_COMM;
  FENTRA_COMM = MPI_COMM_SELF;
  std::vector<double> all;
  {
    Attribute input =
        fentra_test::laid_out<T>(values, {static_cast<int>(values.size())}, MPI_COMM_SELF, 0);
    Attribute result = op.run(c, input);
    const da<double>& out = boost::get<da<double>>(*result.data);
    all.assign(out.da_data, out.da_data + out.da_local_count());
  }
  FENTRA_COMM = world;
  return all;
}

struct layout_case {
  std::string name;
  bool other_comm;  // another communicator, in reverse rank order
  int extra;        // extra slabs on the last rank
  int columns;      // 0: one dimension; otherwise a second dimension of this length
};
const layout_case layouts[] = {{"split like the result", false, 0, 0},
                               {"extra slabs", false, 2, 0},
                               {"reversed communicator", true, 0, 0},
                               {"two dimensions", false, 0, 2}};

template <class T>
Attribute run_on(const layout_case& l, const operation& op, cosmology& c,
                 const std::vector<double>& values) {
  const int n = static_cast<int>(values.size());
  const std::vector<int> dims = l.columns > 0 ? std::vector<int>{n / l.columns, l.columns}
                                              : std::vector<int>{n};
  if (!l.other_comm) {
    Attribute input = fentra_test::laid_out<T>(values, dims, MPI_COMM_WORLD, l.extra);
    return op.run(c, input);
  }
  const fentra_test::communicator other(true);
  Attribute input = fentra_test::laid_out<T>(values, dims, other.comm, l.extra);
  return op.run(c, input);
}

// Element counts: one (ranks without elements), an uneven split, and several chunks with
// a padded last one.
std::vector<int> counts() { return {1, 2 * fentra_test::size() + 2, 1000}; }

template <class T>
void expect_every_path_alike(const char* type_name) {
  const mpi_counter::snapshot before;
  for (const operation& op : operations()) {
    for (const fentra_test::named_model& m : models) {
      cosmology c = m.model();
      for (int n : counts()) {
        std::vector<double> values = inputs(n, op.input_scale);
        for (double& v : values) v = static_cast<double>(static_cast<T>(v));
        const std::vector<double> want = alone<T>(op, c, values);
        for (const layout_case& l : layouts) {
          if (l.columns > 0 && n % l.columns != 0) continue;
          const std::string what = op.name + ", " + m.name + " model, " + type_name + " " +
                                   l.name + ", " + std::to_string(n) + " elements";
          fentra_test::stderr_capture messages;
          Attribute result = run_on<T>(l, op, c, values);
          EXPECT_EQ(messages.text(), "") << what;
          fentra_test::expect_same_bits(fentra_test::read_all<double>(result), want, what);
        }
      }
    }
  }
  fentra_test::expect_nothing_left(before, "after every precise call");
}

TEST(PrecisePaths, DoubleInputGivesTheSameBitsOnEveryPath) {
  expect_every_path_alike<double>("doubles");
}

TEST(PrecisePaths, FloatInputGivesTheSameBitsOnEveryPath) {
  expect_every_path_alike<float>("floats");
}

// Widened floats give what the same values as doubles give.
TEST(PrecisePaths, FloatInputEqualsTheWidenedDoubles) {
  cosmology c;
  for (const operation& op : operations()) {
    std::vector<double> values = inputs(1000, op.input_scale);
    for (double& v : values) v = static_cast<double>(static_cast<float>(v));
    const Attribute from_floats = run_on<float>(layouts[0], op, c, values);
    const Attribute from_doubles = run_on<double>(layouts[0], op, c, values);
    fentra_test::expect_same_bits(fentra_test::read_all<double>(from_floats),
                                  fentra_test::read_all<double>(from_doubles), op.name);
  }
}

// An input that cannot be read, and parameters the operation rejects, give NaN on the
// fast path as on the transfer path, and leave nothing behind.
TEST(PrecisePaths, RejectedCallsGiveNaNOnEveryPath) {
  const mpi_counter::snapshot before;
  cosmology c;
  c.omega_matter = -0.1;  // no model to compute with
  for (const operation& op : operations()) {
    const std::vector<double> values = inputs(1000, op.input_scale);
    for (const layout_case& l : layouts) {
      fentra_test::stderr_capture messages;
      const Attribute result = run_on<double>(l, op, c, values);
      EXPECT_NE(messages.text(), "") << op.name << ", " << l.name;
      fentra_test::expect_same_bits(fentra_test::read_all<double>(result),
                                    std::vector<double>(values.size(), nan_value),
                                    op.name + ", " + l.name);
    }
  }
  fentra_test::expect_nothing_left(before, "after every rejected call");
}

}  // namespace
