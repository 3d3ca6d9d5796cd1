// Every quantity of the typed model against the independent reference of
// tests/support/model_reference.h, in flat, open and closed models with w0-wa dark energy,
// photons only, massless neutrinos, one and three massive neutrinos (N_eff shared by three),
// 0 to 6 massless species beside 0 to 3 massive ones at their own temperatures, in both units; the
// fitted inverses; and the refusals of bad parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cosmology/model/constants.h"
#include "cosmology/model/model.h"
#include "cosmology/model/neutrino_density.h"
#include "cosmology/quantities/background_functions.h"
#include "cosmology/quantities/kernels.h"
#include "tests/support/bits.h"
#include "tests/support/model_reference.h"
#include "tests/support/typed_models.h"

namespace {

using fentra::quantity;
using fentra::units;

using model_case = fentra_test::typed_model_case;
using fentra_test::made;
using fentra_test::reference_of;

fentra::model_parameters with(double omega_m, double omega_de, double w0, double wa, double t_cmb,
                              double n_eff, std::array<double, 3> m_nu) {
  return fentra_test::parameters_with(omega_m, omega_de, w0, wa, t_cmb, m_nu, 0.7, n_eff);
}

// Neutrinos as N_ur massless species beside massive ones, each (mass, T / T_CMB, degeneracy).
fentra::model_parameters with_species(double omega_m, double omega_de, double w0, double wa,
                                      double n_ur, std::vector<fentra::massive_neutrino> ncdm) {
  fentra::model_parameters p = with(omega_m, omega_de, w0, wa, 2.7255, 0.0, {{0.0, 0.0, 0.0}});
  p.neutrinos = fentra::neutrino_form::species;
  p.n_ur = n_ur;
  p.ncdm = std::move(ncdm);
  return p;
}

constexpr double t = 2.7255;
constexpr double class_temperature = 0.71611;
const std::array<double, 3> massless{{0.0, 0.0, 0.0}};
// The mass sits in the last slot on purpose of the volume test below, which looks at m_nu[2] alone
// to find the models with massive neutrinos; in another slot this set would slip past it.
const std::array<double, 3> one_massive{{0.0, 0.0, 0.06}};
const std::array<double, 3> three_massive{{0.05, 0.07, 0.1}};

const model_case models[] = {
    {"w0wa flat", with(0.3, 0.7, -0.75, -0.8, 0.0, 3.046, massless), true},
    {"w0wa open", with(0.3, 0.6, -0.75, -0.8, 0.0, 3.046, massless), false},
    {"w0wa closed", with(0.3, 0.8, -0.9, 0.3, 0.0, 3.046, massless), false},
    {"photons flat", with(0.3, 0.7, -1.0, 0.0, t, 0.0, massless), true},
    {"photons open", with(0.25, 0.6, -1.0, 0.0, t, 0.0, massless), false},
    {"photons closed", with(0.35, 0.75, -1.0, 0.0, t, 0.0, massless), false},
    {"massless flat", with(0.3, 0.7, -1.0, 0.0, t, 3.046, massless), true},
    {"massless open", with(0.3, 0.6, -1.1, 0.2, t, 3.046, massless), false},
    {"massless closed", with(0.3, 0.8, -1.0, 0.0, t, 3.046, massless), false},
    {"one massive flat", with(0.31, 0.69, -1.0, 0.0, t, 3.046, one_massive), true},
    {"one massive open", with(0.31, 0.6, -1.0, 0.0, t, 3.046, one_massive), false},
    {"one massive closed", with(0.31, 0.75, -0.8, -0.5, t, 3.046, one_massive), false},
    {"three massive flat", with(0.3, 0.7, -1.0, 0.0, t, 3.046, three_massive), true},
    {"three massive open", with(0.3, 0.62, -1.0, 0.0, t, 3.046, three_massive), false},
    {"three massive closed", with(0.3, 0.77, -1.0, 0.0, t, 3.046, three_massive), false},
    {"6 massless flat", with_species(0.3, 0.7, -1.0, 0.0, 6.0, {}), true},
    {"2.0328 massless + 1 massive flat",
     with_species(0.31, 0.69, -1.0, 0.0, 2.0328, {{0.06, class_temperature, 1.0}}), true},
    {"4 massless + 2 massive open w0wa",
     with_species(0.3, 0.6, -0.9, 0.2, 4.0, {{0.1, class_temperature, 1.0}, {0.3, 0.8, 2.0}}),
     false},
    {"3 massless + 3 massive closed",
     with_species(0.3, 0.75, -1.0, 0.0, 3.0,
                  {{0.05, class_temperature, 1.0}, {0.1, 0.6, 1.5}, {0.5, 0.75, 0.5}}),
     false},
    {"0 massless + 3 massive flat w0wa",
     with_species(0.3, 0.7, -1.1, 0.3, 0.0,
                  {{0.02, class_temperature, 1.0}, {0.04, 0.7, 1.0}, {1.0, 0.72, 1.0}}),
     true},
    {"1 massless + 1 heavy open", with_species(0.3, 0.6, -1.0, 0.0, 1.0, {{2.0, 0.7, 1.0}}),
     false},
};

// Runs the array form on a single element, so tests that use it see each redshift alone; mixing
// within a chunk is tested separately.
double one(const fentra::model& m, quantity q, double z, units u = units::mpc,
           fentra::growth_normalisation g = fentra::growth_normalisation::today) {
  double out = 0.0;
  fentra::evaluate(m, q, &z, &out, 1, u, g);
  return out;
}

// Needs a nonzero expected value: 0 would make the ratio infinite or NaN. Callers that can meet 0
// compare exactly or leave that point out.
double relative(double value, double expected) {
  return std::fabs(value - expected) / std::fabs(expected);
}

// The promised accuracy of distances, times and volumes.
double distance_tolerance(double z) { return z >= 1e-4 ? 1e-10 : 1e-9; }

// Only 1e-5 lies below 1e-4, where distance_tolerance() loosens from 1e-10 to 1e-9.
const double redshifts[] = {1e-5, 1e-3, 0.1, 0.5, 1.0, 2.5, 10.0, 100.0, 1100.0};

TEST(ModelReference, BackgroundQuantitiesInBothUnits) {
  for (const model_case& c : models) {
    SCOPED_TRACE(c.name);
    const fentra::model m = made(c);
    const model_reference::background r = reference_of(c);
    EXPECT_NEAR(m.omega_k(), r.omega_k(), 1e-15);
    const double h = c.parameters.h;
    for (double z : redshifts) {
      SCOPED_TRACE("z = " + std::to_string(z));
      const double tol = distance_tolerance(z);
      const double chi = r.comoving(z), s = r.transverse(chi);
      const double e = std::sqrt(r.e2(1.0 / (1.0 + z)));
      struct expected_case { quantity q; double hubble_units; int length_power; };
      const expected_case cases[] = {
          {quantity::comoving, chi, 1},
          {quantity::comoving_over_1pz, chi / (1.0 + z), 1},
          {quantity::transverse_comoving, s, 1},
          {quantity::angular_diameter, s / (1.0 + z), 1},
          {quantity::luminosity, s * (1.0 + z), 1},
          {quantity::differential_comoving_volume, s * s / e, 3},
          {quantity::kpc_comoving_per_arcmin, 1000.0 * s * fentra::pi / 10800.0, 1},
          {quantity::kpc_proper_per_arcmin, 1000.0 * s / (1.0 + z) * fentra::pi / 10800.0, 1},
          {quantity::hubble, 100.0 * e, 0},
      };
      for (const expected_case& x : cases) {
        SCOPED_TRACE(fentra::describe(x.q).name);
        const double over_h = x.hubble_units * std::pow(2997.92458, x.length_power);
        EXPECT_LE(relative(one(m, x.q, z, units::mpc_over_h), over_h), tol);
        EXPECT_LE(relative(one(m, x.q, z, units::mpc), over_h / std::pow(h, x.length_power)), tol);
      }
      const double gyr = 3.0856775814913673e22 / 1e5 / (1e9 * 365.25 * 86400.0) / h;
      EXPECT_LE(relative(one(m, quantity::lookback_time, z), r.lookback(z) * gyr), tol);
      EXPECT_LE(relative(one(m, quantity::age, z), r.age(z) * gyr), tol);
      const double modulus = 5.0 * std::log10(s * (1.0 + z) * 2997.92458 / h * 1e6) - 5.0;
      EXPECT_NEAR(one(m, quantity::distance_modulus, z), modulus, 1e-9);
    }
  }
}

// The expansion rate and the differential volume take fits for redshifts z >= 0 and
// per-element integrals beyond today; a chunk that mixes both, with redshifts the model
// does not reach, gives each element its own value.
TEST(ModelReference, ExpansionAndDifferentialVolumeAcrossTodayInOneChunk) {
  const double nan_value = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> z = {0.5,  -0.3, std::numeric_limits<double>::infinity(), 2.0,
                                 nan_value, -1.0, -0.05, 1100.0, 0.0, -2.0};
  for (const model_case& c : models) {
    SCOPED_TRACE(c.name);
    const fentra::model m = made(c);
    const model_reference::background r = reference_of(c);
    std::vector<double> hubble(z.size()), volume(z.size());
    fentra::evaluate(m, quantity::hubble, z.data(), hubble.data(), z.size(), units::mpc_over_h);
    fentra::evaluate(m, quantity::differential_comoving_volume, z.data(), volume.data(),
                     z.size(), units::mpc_over_h);
    for (std::size_t i = 0; i < z.size(); ++i) {
      SCOPED_TRACE("z = " + std::to_string(z[i]));
      if (!(z[i] > -1.0 && z[i] < std::numeric_limits<double>::infinity())) {
        EXPECT_TRUE(std::isnan(volume[i]));
        continue;
      }
      const double e = std::sqrt(r.e2(1.0 / (1.0 + z[i])));
      const double s = r.transverse(r.comoving(z[i]));
      EXPECT_LE(relative(hubble[i], 100.0 * e), 1e-10);
      if (z[i] == 0.0)
        EXPECT_EQ(volume[i], 0.0);
      else
        EXPECT_LE(relative(volume[i], s * s / e * std::pow(2997.92458, 3)), 1e-10);
    }
  }
}

// The density parameters, the dark energy's scaling and the absorption distance of every
// model against the reference's E^2 written out, blueshifts included; NaN where the model
// does not reach.
TEST(ModelReference, DensityParametersAndAbsorptionDistance) {
  const std::vector<double> z = {-0.5, -0.01, 0.0, 0.3, 1.0, 4.0, 30.0, 1100.0, -1.0,
                                 std::numeric_limits<double>::quiet_NaN()};
  for (const model_case& c : models) {
    SCOPED_TRACE(c.name);
    const fentra::model m = made(c);
    const model_reference::background r = reference_of(c);
    const fentra::model_parameters& p = c.parameters;
    std::vector<std::vector<double>> omega(fentra::density_component_count,
                                           std::vector<double>(z.size()));
    double* columns[fentra::density_component_count];
    for (std::size_t k = 0; k < omega.size(); ++k) columns[k] = omega[k].data();
    fentra::density_parameters(m, z.data(), columns, z.size());
    std::vector<double> scale(z.size()), absorption(z.size());
    fentra::dark_energy_scale(m, z.data(), scale.data(), z.size());
    fentra::absorption_distance(m, z.data(), absorption.data(), z.size());
    for (std::size_t i = 0; i < z.size(); ++i) {
      SCOPED_TRACE("z = " + std::to_string(z[i]));
      if (!(z[i] > -1.0)) {
        for (const auto& column : omega) EXPECT_TRUE(std::isnan(column[i]));
        EXPECT_TRUE(std::isnan(scale[i]) && std::isnan(absorption[i]));
        continue;
      }
      const double zp = 1.0 + z[i], a = 1.0 / zp, e2 = r.e2(a);
      const double de_scale = std::pow(zp, 3.0 * (1.0 + p.w0 + p.wa)) * std::exp(-3.0 * p.wa * z[i] / zp);
      const double photons = r.omega_gamma() * std::pow(zp, 4) / e2;
      const double expected[] = {p.omega_m * zp * zp * zp / e2, r.omega_k() * zp * zp / e2,
                                 m.parameters().omega_de * de_scale / e2, photons,
                                 r.omega_gamma() == 0.0 ? 0.0 : photons * r.nu(a)};
      double sum = 0.0;
      for (std::size_t k = 0; k < omega.size(); ++k) {
        SCOPED_TRACE("component " + std::to_string(k));
        sum += omega[k][i];
        EXPECT_NEAR(omega[k][i], expected[k], 1e-12);
      }
      EXPECT_NEAR(sum, 1.0, 1e-13);
      EXPECT_LE(relative(scale[i], de_scale), 1e-13);
      const double x = model_reference::qags(
          [&](double y) { return (1.0 + y) * (1.0 + y) / std::sqrt(r.e2(1.0 / (1.0 + y))); }, 0.0, z[i]);
      if (z[i] == 0.0) {
        EXPECT_EQ(absorption[i], 0.0);
      } else {
        EXPECT_LE(relative(absorption[i], x), 1e-10);
      }
    }
  }
}

// N_eff shared by three species is one way to state a species model: the same bits in every
// quantity as its massless two beside the massive one at (4/11)^(1/3) T_CMB, and
// effective_species gives both the same N_eff. A species at another temperature differs.
TEST(ModelReference, SharedNeutrinosAreASpeciesModel) {
  const fentra::model shared = fentra::model::flat(with(0.31, 0.69, -0.9, 0.1, t, 3.046, one_massive));
  const double share = 3.046 / 3.0;
  fentra::model_parameters p = with_species(0.31, 0.69, -0.9, 0.1, share + share,
                                            {{0.06, fentra::standard_neutrino_temperature, share}});
  const fentra::model species = fentra::model::flat(p);
  EXPECT_DOUBLE_EQ(fentra::effective_species(p), 3.046);
  p.ncdm[0].temperature = class_temperature;
  const fentra::model warmer = fentra::model::flat(p);
  for (std::size_t i = 0; i < fentra::quantity_count(); ++i) {
    const quantity q = fentra::quantity_table()[i].which;
    SCOPED_TRACE(fentra::describe(q).name);
    for (double z : {0.0, 0.5, 3.0, 1100.0}) {
      EXPECT_TRUE(fentra_test::same_bits(one(species, q, z), one(shared, q, z)));
      if (z > 0.0 && q == quantity::comoving) {
        EXPECT_NE(one(warmer, q, z), one(shared, q, z));
      }
    }
  }
}

// The neutrino density and its slope, taken together as the growth equation takes them:
// the bits of each taken alone, and the Fermi-Dirac integrals to 1e-12.
TEST(ModelReference, NeutrinoDensityAndSlopeTogether) {
  for (double y : {0.0, 1e-3, 0.05, 0.7, 3.0, 40.0, 900.0}) {  // 900: 0.15 eV today
    SCOPED_TRACE("y = " + std::to_string(y));
    double density = 0.0, slope = 0.0;
    fentra::neutrino_density_and_slope(y, density, slope);
    EXPECT_TRUE(fentra_test::same_bits(density, fentra::neutrino_density(y)));
    EXPECT_TRUE(fentra_test::same_bits(slope, fentra::neutrino_density_slope(y)));
    EXPECT_LE(relative(density, model_reference::fermi(y)), 1e-12);
    // At y = 0 the slope is held only to the bits of the function taken alone, since a ratio needs
    // a nonzero reference.
    if (y > 0.0) {
      EXPECT_LE(relative(slope, model_reference::fermi_slope(y)), 1e-12);
    }
  }
}

// The neutrino density at many values at once, and P(a) at many scale factors at once (as a
// new model samples its integrands), give each value the bits of its own call: in every
// model, for scale factors from the early universe to beyond today, in a block and a
// remainder.
TEST(ModelReference, ManyValuesAtOnceGiveTheBitsOfOne) {
  std::vector<double> y = {0.0, 1e-3, 0.05, 0.7, 3.0, 40.0, 900.0, 1e6};
  std::vector<double> density(y.size());
  fentra::neutrino_density_each(y.data(), density.data(), static_cast<int>(y.size()));
  for (std::size_t i = 0; i < y.size(); ++i)
    EXPECT_TRUE(fentra_test::same_bits(density[i], fentra::neutrino_density(y[i])))
        << "y = " << y[i];
  std::vector<double> a;
  for (int i = 0; i < 45; ++i) a.push_back(std::pow(10.0, -9.0 + 0.21 * i));  // 1e-9 to 2.8e0
  std::vector<double> p(a.size());
  for (const model_case& c : models) {
    SCOPED_TRACE(c.name);
    const fentra::model m = made(c);
    m.shape().cubic_each(a.data(), p.data(), static_cast<int>(a.size()));
    for (std::size_t i = 0; i < a.size(); ++i)
      EXPECT_TRUE(fentra_test::same_bits(p[i], m.shape().cubic(a[i]))) << "a = " << a[i];
  }
}

// D_A of z2 seen from z1 in every model, across more than one chunk and in place (out = z1);
// z1 > z2 gives NaN, z1 = z2 gives 0.
TEST(ModelReference, AngularDiameterBetweenTwoRedshifts) {
  const double pairs[][2] = {{0.0, 0.5}, {0.1, 1.0}, {0.5, 2.5}, {1.0, 10.0}, {2.0, 1100.0}};
  const int n = 300;  // beyond one chunk: pairs repeated, with reversed and equal ones
  for (const model_case& c : models) {
    SCOPED_TRACE(c.name);
    const fentra::model m = made(c);
    const model_reference::background r = reference_of(c);
    std::vector<double> z1(n), z2(n), out(n);
    for (int i = 0; i < n; ++i) {
      const double* pair = pairs[i % 5];
      const int kind = (i / 5) % 3;  // 0 ordered, 1 reversed, 2 equal
      z1[i] = kind == 1 ? pair[1] : pair[0];
      z2[i] = kind == 0 ? pair[1] : pair[0];
    }
    fentra::angular_diameter_between(m, z1.data(), z2.data(), out.data(), n, units::mpc_over_h);
    for (int i = 0; i < 15; ++i) {
      SCOPED_TRACE("z1 = " + std::to_string(z1[i]) + ", z2 = " + std::to_string(z2[i]));
      if (z1[i] > z2[i]) {
        EXPECT_TRUE(std::isnan(out[i]));
      } else if (z1[i] == z2[i]) {
        EXPECT_EQ(out[i], 0.0);
      } else {
        const double expected =
            r.transverse(r.comoving(z2[i]) - r.comoving(z1[i])) / (1.0 + z2[i]) * 2997.92458;
        EXPECT_LE(relative(out[i], expected), 1e-10);
      }
    }
    for (int i = 15; i < n; ++i) EXPECT_TRUE(fentra_test::same_bits(out[i], out[i % 15]));
    std::vector<double> in_place = z1;
    fentra::angular_diameter_between(m, in_place.data(), z2.data(), in_place.data(), n,
                                     units::mpc_over_h);
    for (int i = 0; i < n; ++i) EXPECT_TRUE(fentra_test::same_bits(in_place[i], out[i]));
  }
}

TEST(ModelReference, ComovingVolume) {
  for (const model_case& c : models) {
    if (c.parameters.m_nu[2] != 0.0) continue;  // the nested reference is slow there
    SCOPED_TRACE(c.name);
    const fentra::model m = made(c);
    const model_reference::background r = reference_of(c);
    for (double z : {1e-4, 0.3, 2.0, 20.0}) {
      const double expected = r.volume(z) * std::pow(2997.92458, 3);
      EXPECT_LE(relative(one(m, quantity::comoving_volume, z, units::mpc_over_h), expected),
                distance_tolerance(z))
          << "z = " << z;
    }
  }
}

// Nearly flat curved models, where the closed form loses the volume to cancellation.
TEST(ModelReference, ComovingVolumeOfNearlyFlatModels) {
  for (double omega_de : {0.7 - 1e-4, 0.7 + 1e-4}) {
    const model_case c{"nearly flat", with(0.3, omega_de, -1.0, 0.0, 0.0, 3.046, massless), false};
    const fentra::model m = made(c);
    const model_reference::background r = reference_of(c);
    for (double z : {1e-4, 1e-2, 1.0}) {
      const double expected = r.volume(z) * std::pow(2997.92458, 3);
      EXPECT_LE(relative(one(m, quantity::comoving_volume, z, units::mpc_over_h), expected),
                distance_tolerance(z))
          << omega_de << " z = " << z;
    }
  }
}

TEST(ModelReference, GrowthAndRate) {
  const std::vector<double> zs = {0.0, 0.5, 1.0, 3.0, 10.0, 100.0, 1100.0};
  for (const model_case& c : models) {
    SCOPED_TRACE(c.name);
    const fentra::model m = made(c);
    const model_reference::background r = reference_of(c);
    const bool radiation = c.parameters.t_cmb > 0.0;
    const std::vector<std::array<double, 2>> expected = r.growth_and_rate(zs);
    const double today = r.growth_and_rate({0.0})[0][0];
    for (std::size_t i = 0; i < zs.size(); ++i) {
      const double z = zs[i];
      if (radiation && z > 10.0) continue;
      SCOPED_TRACE("z = " + std::to_string(z));
      const double tol = radiation ? 1e-8 : 1e-10;
      EXPECT_LE(relative(one(m, quantity::growth, z), expected[i][0] / today), tol);
      EXPECT_LE(relative(one(m, quantity::growth_rate, z), expected[i][1]), tol);
      EXPECT_LE(relative(one(m, quantity::growth, z, units::mpc, fentra::growth_normalisation::a),
                         expected[i][0]),
                tol);
    }
  }
}

struct method_case {
  const char* name;
  fentra::evaluation_method method;
};
const method_case methods[] = {{"fitted", fentra::evaluation_method::fitted},
                               {"integrated", fentra::evaluation_method::integrated},
                               {"automatic", fentra::evaluation_method::automatic}};

// The reference's value of an invertible quantity at z, in Mpc and Gyr.
double reference_value(const model_reference::background& r, const fentra::model& m,
                       quantity q, double z) {
  const double length = fentra::hubble_length / m.parameters().h;
  const double chi = r.comoving(z);
  const double luminosity = r.transverse(chi) * (1.0 + z) * length;
  switch (q) {
    case quantity::comoving: return chi * length;
    case quantity::luminosity: return luminosity;
    case quantity::distance_modulus: return 5.0 * std::log10(luminosity * 1e6 / 10.0);
    case quantity::lookback_time: return r.lookback(z) * fentra::hubble_time_gyr / m.parameters().h;
    default: return r.volume(z) * length * length * length;
  }
}

// The inverses without fits (integrated and automatic: in every class) find the
// reference's redshifts where the values are well-conditioned: the bounded quantities up
// to z = 100 (beyond, a value's own 1e-10 moves z by more than the bound), the luminosity
// distance and the distance modulus up to z = 1e12, beyond the Newton search's range
// (where the fitted inverse takes over).
TEST(ModelReference, NewtonInversesFindTheReferenceRedshift) {
  struct inverse_case {
    quantity which;
    double highest;
  };
  const inverse_case inverses[] = {{quantity::comoving, 100.0},
                                   {quantity::luminosity, 1e12},
                                   {quantity::distance_modulus, 1e12},
                                   {quantity::lookback_time, 100.0},
                                   {quantity::comoving_volume, 100.0}};
  for (const model_case& c : models) {
    if (c.parameters.m_nu[2] != 0.0) continue;  // the nested reference is slow there
    SCOPED_TRACE(c.name);
    const fentra::model m = made(c);
    const model_reference::background r = reference_of(c);
    for (const inverse_case& q : inverses) {
      SCOPED_TRACE(fentra::describe(q.which).name);
      std::vector<double> zs;
      const double decades = std::log10(q.highest) + 4.0;
      for (int i = 0; i <= 16; ++i) zs.push_back(std::pow(10.0, -4.0 + decades * i / 16.0));
      std::vector<double> values;
      for (double z : zs) values.push_back(reference_value(r, m, q.which, z));
      for (fentra::evaluation_method method :
           {fentra::evaluation_method::integrated, fentra::evaluation_method::automatic}) {
        std::vector<double> back(zs.size());
        fentra::redshift_at(m, q.which, values.data(), back.data(), zs.size(), units::mpc,
                            method);
        for (std::size_t i = 0; i < zs.size(); ++i)
          EXPECT_LE(std::fabs(back[i] - zs[i]) / (1.0 + zs[i]), 1e-9) << "z = " << zs[i];
      }
    }
  }
}

// Closed models whose line of sight passes its half-way point, k chi > pi / 2 (k =
// sqrt(-Omega_k)), where S_k falls while the luminosity distance still rises: the Newton
// steps' slope takes d S_k / d chi = cos(k chi) with its sign (from sqrt(1 + Omega_k S_k^2)
// it lost the sign, and the redshift at a luminosity distance erred 2.7e-9 (1 + z) at z = 100).
TEST(ModelReference, NewtonInversesPastAClosedModelsHalfWayPoint) {
  const model_case past_half_way[] = {
      {"matter closed, Omega_m 3", with(3.0, 0.0, -1.0, 0.0, 0.0, 3.046, massless), false},
      {"photons closed, Omega_m 2.5", with(2.5, 0.2, -1.0, 0.0, t, 3.046, massless), false},
  };
  const double zs[] = {1.0, 10.0, 30.0, 100.0, 300.0, 1000.0, 3000.0};
  for (const model_case& c : past_half_way) {
    SCOPED_TRACE(c.name);
    const fentra::model m = made(c);
    const model_reference::background r = reference_of(c);
    ASSERT_GT(std::sqrt(-m.omega_k()) * r.comoving(zs[3]), 0.5 * model_reference::pi);
    for (quantity q : {quantity::luminosity, quantity::distance_modulus}) {
      SCOPED_TRACE(fentra::describe(q).name);
      for (fentra::evaluation_method method :
           {fentra::evaluation_method::integrated, fentra::evaluation_method::automatic}) {
        for (double z : zs) {
          const double value = reference_value(r, m, q, z);
          double back = 0.0;
          fentra::redshift_at(m, q, &value, &back, 1, units::mpc, method);
          EXPECT_LE(std::fabs(back - z) / (1.0 + z), 1e-9) << "z = " << z;
        }
      }
    }
  }
}

// A closed model near loitering whose luminosity distance turns at z of about 2 (and is
// negative beyond k chi = pi): every method gives a value's smallest redshift, a value of
// the falling side that of the rising side, and NaN above the maximum. The search and the
// fits had taken the quantity as increasing to z = 1e5, where it is negative: every value
// gave NaN.
TEST(ModelReference, InverseOfALuminosityDistanceThatTurns) {
  const model_case turning{"loitering closed", with(0.1, 1.3, -1.0, 0.0, 0.0, 3.046, massless),
                           false};
  const fentra::model m = made(turning);
  const model_reference::background r = reference_of(turning);
  const double rising[] = {1e-3, 0.1, 0.5, 1.0};
  const double falling = 3.0, falling_value = reference_value(r, m, quantity::luminosity, falling);
  double highest = 0.0;  // the maximum, to 1e-4 in z
  for (double z = 1.0; z < falling; z += 1e-4)
    highest = std::max(highest, reference_value(r, m, quantity::luminosity, z));
  for (const method_case& e : methods) {
    SCOPED_TRACE(e.name);
    for (double z : rising) {
      const double value = reference_value(r, m, quantity::luminosity, z);
      double back = 0.0;
      fentra::redshift_at(m, quantity::luminosity, &value, &back, 1, units::mpc, e.method);
      EXPECT_LE(std::fabs(back - z) / (1.0 + z), 1e-9) << "z = " << z;
    }
    double first = 0.0;
    fentra::redshift_at(m, quantity::luminosity, &falling_value, &first, 1, units::mpc,
                        e.method);
    EXPECT_LT(first, 0.9 * falling);
    EXPECT_LE(relative(reference_value(r, m, quantity::luminosity, first), falling_value), 1e-9);
    const double above = 1.001 * highest;
    double none = 0.0;
    fentra::redshift_at(m, quantity::luminosity, &above, &none, 1, units::mpc, e.method);
    EXPECT_TRUE(std::isnan(none)) << none;
  }
}

// Each value's redshift has the same bits alone as among others, at any place of the call,
// also beyond the Newton search's range; values out of reach give NaN, zero gives zero.
TEST(ModelReference, NewtonInverseBitsDependOnTheValueAlone) {
  const fentra::model m = made(models[9]);  // one massive neutrino, flat
  const quantity invertible[] = {quantity::comoving, quantity::luminosity,
                                 quantity::distance_modulus, quantity::lookback_time,
                                 quantity::comoving_volume};
  for (quantity q : invertible) {
    SCOPED_TRACE(fentra::describe(q).name);
    std::vector<double> zs;
    for (int i = 0; i < 37; ++i) zs.push_back(0.01 + 0.37 * i * i);
    for (double beyond_search : {1.2e5, 1e7}) zs.push_back(beyond_search);
    std::vector<double> values(zs.size()), all(zs.size());
    fentra::evaluate(m, q, zs.data(), values.data(), zs.size());
    fentra::redshift_at(m, q, values.data(), all.data(), zs.size(), units::mpc,
                        fentra::evaluation_method::integrated);
    std::vector<double> reversed(values.rbegin(), values.rend()), back(zs.size());
    fentra::redshift_at(m, q, reversed.data(), back.data(), zs.size(), units::mpc,
                        fentra::evaluation_method::integrated);
    for (std::size_t i = 0; i < zs.size(); ++i) {
      double one = 0.0;
      fentra::redshift_at(m, q, &values[i], &one, 1, units::mpc,
                          fentra::evaluation_method::integrated);
      EXPECT_TRUE(fentra_test::same_bits(one, all[i])) << i;
      EXPECT_TRUE(fentra_test::same_bits(back[zs.size() - 1 - i], all[i])) << i;
    }
  }
  const double outside[] = {-1.0, 1e300, std::numeric_limits<double>::quiet_NaN(), 0.0};
  for (quantity q : {quantity::comoving, quantity::luminosity}) {
    double z[4];
    fentra::redshift_at(m, q, outside, z, 4, units::mpc, fentra::evaluation_method::integrated);
    EXPECT_TRUE(std::isnan(z[0]));
    EXPECT_EQ(std::isnan(z[1]), q == quantity::comoving);  // every finite distance is reached
    EXPECT_TRUE(std::isnan(z[2]));
    EXPECT_EQ(z[3], 0.0);
  }
}

TEST(ModelReference, InversesReturnTheRedshift) {
  const quantity invertible[] = {quantity::comoving, quantity::luminosity,
                                 quantity::distance_modulus, quantity::lookback_time,
                                 quantity::comoving_volume};
  std::vector<double> zs;
  for (int i = 0; i <= 60; ++i) zs.push_back(std::pow(10.0, -5.0 + 8.0 * i / 60.0));
  for (const model_case& c : models) {
    SCOPED_TRACE(c.name);
    const fentra::model m = made(c);
    for (quantity q : invertible) {
      SCOPED_TRACE(fentra::describe(q).name);
      for (units u : {units::mpc, units::mpc_over_h})
        for (method_case e : methods) {
          SCOPED_TRACE(e.name);
          std::vector<double> values(zs.size()), back(zs.size());
          fentra::evaluate(m, q, zs.data(), values.data(), zs.size(), u,
                           fentra::growth_normalisation::today, e.method);
          fentra::redshift_at(m, q, values.data(), back.data(), zs.size(), u, e.method);
          double worst = 0.0;
          for (std::size_t i = 0; i < zs.size(); ++i)
            worst = std::max(worst, std::fabs(back[i] - zs[i]) / (1.0 + zs[i]));
          EXPECT_LE(worst, 1e-9);
        }
    }
  }
}

// Catches the exception by hand instead of using EXPECT_THROW, because the message must name the
// quantity too.
TEST(ModelReference, NonInvertibleQuantityIsRefused) {
  const fentra::model m(with(0.3, 0.7, -1.0, 0.0, 0.0, 3.046, massless));
  double x = 1.0, z = 0.0;
  try {
    fentra::redshift_at(m, quantity::age, &x, &z, 1);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_NE(std::string(e.what()).find("age has no inverse"), std::string::npos) << e.what();
  }
}

TEST(ModelReference, ModelsMadeFlatAreFlat) {
  for (const model_case& c : models) {
    if (!c.flat) continue;
    const fentra::model m = made(c);
    EXPECT_EQ(m.omega_k(), 0.0) << c.name;
    EXPECT_EQ(m.form(), fentra::transverse_form::flat) << c.name;
    EXPECT_TRUE(m.made_flat());
  }
  // Omega_k = 5.55e-17 by rounding: the automatic decision takes the flat forms.
  const fentra::model rounding(with(0.7, 0.3, -1.0, 0.0, 0.0, 3.046, massless));
  EXPECT_NE(rounding.omega_k(), 0.0);
  EXPECT_EQ(rounding.form(), fentra::transverse_form::flat);
}

TEST(ModelReference, RefusalsNameTheParameter) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct refusal { const char* what; fentra::model_parameters p; const char* message; };
  auto base = [] { return with(0.3, 0.7, -1.0, 0.0, 2.7255, 3.046, massless); };
  std::vector<refusal> cases;
  auto add = [&](const char* what, auto change, const char* message) {
    fentra::model_parameters p = base();
    change(p);
    cases.push_back({what, p, message});
  };
  add("h = 0", [](auto& p) { p.h = 0.0; }, "h = 0: must be finite and in [0.1, 10]");
  add("h < 0", [](auto& p) { p.h = -0.7; }, "h = -0.69999999999999996: must be finite");
  add("h = 70", [](auto& p) { p.h = 70.0; }, "h = 70: must be finite and in [0.1, 10] (h is H0 / 100)");
  add("h NaN", [nan](auto& p) { p.h = nan; }, "h = nan");
  add("omega_m = 0", [](auto& p) { p.omega_m = 0.0; }, "omega_m = 0: must be finite and in [0.001, 10]");
  add("omega_m NaN", [nan](auto& p) { p.omega_m = nan; }, "omega_m = nan");
  add("omega_de NaN", [nan](auto& p) { p.omega_de = nan; }, "omega_de = nan: must be finite");
  add("n_eff < 0", [](auto& p) { p.n_eff = -1.0; }, "n_eff = -1: must be finite and in [0, 20]");
  add("t_cmb < 0", [](auto& p) { p.t_cmb = -2.0; }, "t_cmb = -2: must be finite and in [0.001, 10] K");
  add("mass < 0", [](auto& p) { p.m_nu[1] = -0.1; }, "m_nu[1] = -0.10000000000000001: must be");
  add("w0 NaN", [nan](auto& p) { p.w0 = nan; }, "w0 = nan: must be finite");
  add("wa inf", [](auto& p) { p.wa = std::numeric_limits<double>::infinity(); }, "wa = inf");
  add("early dark energy", [](auto& p) { p.w0 = -0.5; p.wa = 0.6; }, "w0 + wa = 0.09999");
  add("bounce", [](auto& p) { p.t_cmb = 0.0; p.omega_de = 1.8; }, "omega_de = 1.8: gives no big bang");
  for (const refusal& r : cases) {
    try {
      fentra::model m(r.p);
      ADD_FAILURE() << r.what << ": no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos)
          << r.what << ": " << e.what();
    }
  }
  EXPECT_THROW(fentra::model::preset("planck20"), std::invalid_argument);
  EXPECT_THROW(fentra::quantity_named("distance"), std::invalid_argument);
  EXPECT_EQ(fentra::quantity_named("lookback_time"), quantity::lookback_time);
}

// Several threads on a model none has used yet: every fit is made once, and each thread's
// results equal one thread's bit for bit.
TEST(ModelReference, ThreadsGiveTheSameBits) {
  const model_case& c = models[10];
  std::vector<double> zs;
  for (int i = 0; i < 3000; ++i) zs.push_back(std::pow(10.0, -4.0 + 7.0 * i / 3000.0));
  const quantity qs[] = {quantity::growth, quantity::growth_rate, quantity::age,
                         quantity::lookback_time, quantity::hubble, quantity::luminosity};
  // Appends six quantities and then the luminosity inverse in a fixed order, 7 * 3000 values in
  // all, so two runs can be compared index by index.
  auto run = [&](const fentra::model& m, std::vector<double>& out) {
    out.clear();
    std::vector<double> part(zs.size()), back(zs.size());
    for (quantity q : qs) {
      fentra::evaluate(m, q, zs.data(), part.data(), zs.size());
      out.insert(out.end(), part.begin(), part.end());
    }
    fentra::evaluate(m, quantity::luminosity, zs.data(), part.data(), zs.size());
    fentra::redshift_at(m, quantity::luminosity, part.data(), back.data(), zs.size());
    out.insert(out.end(), back.begin(), back.end());
  };
  fentra::model_parameters p = c.parameters;
  p.h = 0.6123;  // a parameter set no other test has made
  // Nothing evaluates this model before the threads start, so its first use falls among them.
  // Evaluating it earlier would take the race for the fits out of the test.
  const fentra::model shared(p);
  // Sized before the threads start. Each thread writes through a reference to its own element, so
  // no lock is needed, but the outer vector must not grow until they are joined.
  std::vector<std::vector<double>> results(6);
  std::vector<std::thread> threads;
  for (auto& r : results) threads.emplace_back([&] { run(shared, r); });
  for (auto& th : threads) th.join();
  std::vector<double> alone;
  // Runs after the joins, on a second model built from the same parameters, with one thread.
  run(fentra::model(p), alone);
  for (const auto& r : results) {
    // Has to stop the test on a mismatch, because the loop below indexes alone by the length of r.
    ASSERT_EQ(r.size(), alone.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < r.size(); ++i) differing += !fentra_test::same_bits(r[i], alone[i]);
    EXPECT_EQ(differing, 0u);
  }
}

}  // namespace
