// The cosmology class's precise forms and the typed model fentra::model of the same
// parameters (a cosmological constant, no radiation, the class's curvature form) give the
// same bits: Python, the tool and C++ callers of either see one set of numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "cosmology/cosmology.h"
#include "cosmology/model/model.h"
#include "cosmology/precise/arrays.h"
#include "cosmology/quantities/kernels.h"
#include "tests/support/bits.h"
#include "tests/support/cosmology_models.h"

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

struct class_case {
  fentra_test::named_model shape;
  double h;
};
// h = 0.6766 is one where 1/h and /h round differently.
const class_case cases[] = {
    {{"flat", 0.27, 0.73, 0}, 0.71},     {{"flat", 0.3111, 0.6889, 0}, 0.6766},
    {{"closed", 0.3, 0.8, 1}, 0.6766},   {{"open", 0.3, 0.6, -1}, 0.5},
    {{"forced flat", 0.3, 0.6, 0}, 1.3}, {{"matter only", 1.0, 0.0, 0}, 0.7}};

cosmology class_model(const class_case& c) {
  cosmology model = c.shape.model();
  model.h = c.h;
  return model;
}

fentra::model typed_model(const class_case& c) {
  fentra::model_parameters p;
  p.omega_m = c.shape.omega_matter;
  p.omega_de = c.shape.omega_lambda;
  p.h = c.h;
  p.t_cmb = 0.0;
  p.transverse = c.shape.curvature_sign == 1    ? fentra::curvature::closed
                 : c.shape.curvature_sign == -1 ? fentra::curvature::open
                                                : fentra::curvature::flat;
  return fentra::model(p);
}

// Redshifts over several chunks, a short last one, and the values every form sets itself.
std::vector<double> redshifts() {
  std::vector<double> z = {0.0, 1e-12, 1e-5, -0.2, -1.0, -2.0, nan_value, inf, 1100.0, 1e6};
  for (int i = 0; i < 1003; ++i) z.push_back(0.0037 * i + 1e-4 * (i % 11));
  return z;
}

std::string exact(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", x);
  return text;
}

// The first element where the two differ, or "".
std::string mismatch(const std::vector<double>& input, const std::vector<double>& a,
                     const std::vector<double>& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!fentra_test::same_bits(a[i], b[i]))
      return "at " + exact(input[i]) + ": class " + exact(a[i]) + ", typed " + exact(b[i]);
  return "";
}

const fentra::quantity of_distance_type[] = {
    fentra::quantity::comoving, fentra::quantity::comoving_over_1pz,
    fentra::quantity::angular_diameter, fentra::quantity::luminosity};

TEST(ClassAndTypedModel, DistancesInBothUnitsHaveTheSameBits) {
  const std::vector<double> z = redshifts();
  std::vector<double> by_class(z.size()), typed(z.size());
  for (const class_case& c : cases)
    for (int type = 0; type <= 3; ++type)
      for (int h_units : {0, 1}) {
        SCOPED_TRACE(std::string(c.shape.name) + " h " + std::to_string(c.h) + " type " +
                     std::to_string(type) + " h_units " + std::to_string(h_units));
        precise_distances(class_model(c), z.data(), by_class.data(), z.size(), type, h_units);
        fentra::evaluate(typed_model(c), of_distance_type[type], z.data(), typed.data(),
                         z.size(), h_units != 0 ? fentra::units::mpc_over_h : fentra::units::mpc);
        EXPECT_EQ(mismatch(z, by_class, typed), "");
      }
}

TEST(ClassAndTypedModel, RedshiftsAtADistanceHaveTheSameBits) {
  std::vector<double> d = {0.0, 1e-9, -5.0, nan_value, inf, 1e9};
  for (int i = 0; i < 777; ++i) d.push_back(13.1 * i);
  std::vector<double> by_class(d.size()), typed(d.size());
  for (const class_case& c : cases)
    for (int h_units : {0, 1}) {
      SCOPED_TRACE(std::string(c.shape.name) + " h " + std::to_string(c.h) + " h_units " +
                   std::to_string(h_units));
      precise_redshifts(class_model(c), d.data(), by_class.data(), d.size(), h_units);
      fentra::redshift_at(typed_model(c), fentra::quantity::comoving, d.data(), typed.data(),
                          d.size(), h_units != 0 ? fentra::units::mpc_over_h : fentra::units::mpc);
      EXPECT_EQ(mismatch(d, by_class, typed), "");
    }
}

TEST(ClassAndTypedModel, GrowthAndItsRateHaveTheSameBits) {
  const std::vector<double> z = redshifts();
  std::vector<double> by_class(z.size()), typed(z.size());
  for (const class_case& c : cases) {
    SCOPED_TRACE(c.shape.name);
    const fentra::model m = typed_model(c);
    precise_growth(class_model(c), z.data(), by_class.data(), z.size(), 1);
    fentra::evaluate(m, fentra::quantity::growth, z.data(), typed.data(), z.size(),
                     fentra::units::mpc, fentra::growth_normalisation::today);
    EXPECT_EQ(mismatch(z, by_class, typed), "") << "normalised today";
    precise_growth(class_model(c), z.data(), by_class.data(), z.size(), 0);
    fentra::evaluate(m, fentra::quantity::growth, z.data(), typed.data(), z.size(),
                     fentra::units::mpc, fentra::growth_normalisation::a);
    EXPECT_EQ(mismatch(z, by_class, typed), "") << "normalised to a";
    precise_growth_rates(class_model(c), z.data(), by_class.data(), z.size());
    fentra::evaluate(m, fentra::quantity::growth_rate, z.data(), typed.data(), z.size());
    EXPECT_EQ(mismatch(z, by_class, typed), "") << "growth rate";
  }
}

}  // namespace
