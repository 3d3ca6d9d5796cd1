// Distances in Mpc are distances in h^-1 Mpc divided by h: every operation that reads h
// (the table and the precise distances, the inverse, and their plain-array forms) refuses
// one that is not finite and above 0, in one line per call on every rank, with NaN
// results, and does not read it at all for distances in h^-1 Mpc.
#include <gtest/gtest.h>
#include <mpi.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "cosmology/cosmology.h"
#include "cosmology/precise/arrays.h"
#include "cosmology/table/table_arrays.h"
#include "tests/support/attribute_io.h"
#include "tests/support/messages.h"
#include "tests/support/test_support.h"

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

using fentra_test::make_attribute;
using fentra_test::read_all;
using fentra_test::taken;

struct operation {
  std::string name;     // as the message names it
  std::string results;  // what the message says is set to NaN
  int distance_type;
  // The results for the inputs, in h^-1 Mpc (h_units 1) or Mpc (0).
  std::function<std::vector<double>(cosmology&, const std::vector<double>&, int h_units)> run;
};

std::vector<double> on_attribute(const std::vector<double>& values,
                                 const std::function<Attribute(Attribute&)>& f) {
  Attribute input = make_attribute(values);
  return read_all<double>(f(input));
}

std::vector<operation> operations() {
  std::vector<operation> ops;
  for (int type = 0; type <= 3; ++type) {
    ops.push_back({"redshift_to_distance", "distances", type,
                   [type](cosmology& c, const std::vector<double>& z, int h_units) {
                     return on_attribute(z, [&](Attribute& a) {
                       return taken(c.redshift_to_distance(a, type, h_units));
                     });
                   }});
    ops.push_back({"redshift_to_distance_precise", "distances", type,
                   [type](cosmology& c, const std::vector<double>& z, int h_units) {
                     return on_attribute(z, [&](Attribute& a) {
                       return taken(c.redshift_to_distance_precise(a, type, h_units));
                     });
                   }});
  }
  ops.push_back({"distance_to_redshift", "redshifts", 0,
                 [](cosmology& c, const std::vector<double>& d, int h_units) {
                   return on_attribute(
                       d, [&](Attribute& a) { return taken(c.distance_to_redshift(a, h_units)); });
                 }});
  // The plain-array forms: each rank converts all of the input.
  ops.push_back({"redshift_to_distance", "distances", 3,
                 [](cosmology& c, const std::vector<double>& z, int h_units) {
                   std::vector<double> out(z.size());
                   table_distances(c, z.data(), out.data(), z.size(), 3, h_units);
                   return out;
                 }});
  ops.push_back({"redshift_to_distance_precise", "distances", 2,
                 [](cosmology& c, const std::vector<double>& z, int h_units) {
                   std::vector<double> out(z.size());
                   precise_distances(c, z.data(), out.data(), z.size(), 2, h_units);
                   return out;
                 }});
  ops.push_back({"distance_to_redshift", "redshifts", 0,
                 [](cosmology& c, const std::vector<double>& d, int h_units) {
                   std::vector<double> out(d.size());
                   precise_redshifts(c, d.data(), out.data(), d.size(), h_units);
                   return out;
                 }});
  return ops;
}

TEST(HubbleConstant, UnusableWithMpcGivesOneLineAndNaN) {
  // Redshifts for the forward forms, comoving distances for the inverse: 0 gives 0 in both.
  const std::vector<double> inputs = {0.0, 0.5, 1.0, 3.0, 1500.0};
  const cosmology usable;
  for (const operation& op : operations()) {
    for (const double h : {0.0, -0.0, -0.71, nan_value, inf, -inf}) {
      const std::string what = op.name + " type " + std::to_string(op.distance_type) + ", h " +
                               std::to_string(h);
      cosmology c;
      c.h = h;
      fentra_test::stderr_capture messages;
      for (double v : op.run(c, inputs, 0)) EXPECT_TRUE(std::isnan(v)) << what << " gave " << v;
      EXPECT_EQ(messages.lines(),
                std::vector<std::string>{fentra_test::messages::unusable_h(op.name, op.results)})
          << what;
      fentra_test::stderr_capture quiet;
      cosmology reference = usable;
      EXPECT_EQ(op.run(c, inputs, 1), op.run(reference, inputs, 1)) << what;
      EXPECT_EQ(quiet.text(), "") << what;
    }
  }
}

}  // namespace
