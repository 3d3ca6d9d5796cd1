// The integrated evaluation method (the series of the integrands and the growth equation's
// own solve, no fits) against the independent reference of tests/support/model_reference.h,
// in every class of model (the cosmological constant without radiation, w0-wa, photons,
// massless and massive neutrinos, flat, open and closed); each redshift's bits whatever
// else the call holds; and the fitted method's bits left as they were by integrated calls
// before it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cosmology/model/model.h"
#include "cosmology/quantities/kernels.h"
#include "tests/support/bits.h"
#include "tests/support/model_reference.h"
#include "tests/support/typed_models.h"

namespace {

using fentra::evaluation_method;
using fentra::quantity;
using fentra::units;
using fentra_test::same_bits;

using model_case = fentra_test::typed_model_case;
using fentra_test::made;
using fentra_test::reference_of;

fentra::model_parameters with(double omega_m, double omega_de, double w0, double wa,
                              double t_cmb, std::array<double, 3> m_nu) {
  return fentra_test::parameters_with(omega_m, omega_de, w0, wa, t_cmb, m_nu, 0.68);
}

constexpr double t = 2.7255;
const std::array<double, 3> massless{{0.0, 0.0, 0.0}};

const model_case models[] = {
    {"cosmological constant flat", with(0.3, 0.7, -1.0, 0.0, 0.0, massless), true},
    {"cosmological constant closed", with(0.3, 0.8, -1.0, 0.0, 0.0, massless), false},
    {"w0wa open", with(0.3, 0.6, -0.75, -0.8, 0.0, massless), false},
    {"massless flat", with(0.3, 0.7, -0.9, 0.2, t, massless), true},
    {"one massive flat", with(0.31, 0.69, -0.9, 0.2, t, {{0.0, 0.0, 0.06}}), true},
    {"three massive closed", with(0.3, 0.77, -1.0, 0.0, t, {{0.05, 0.07, 0.1}}), false},
};

double relative(double value, double expected) {
  return std::fabs(value - expected) / std::fabs(expected);
}

std::vector<double> integrated(const fentra::model& m, quantity q, const std::vector<double>& z,
                               fentra::growth_normalisation normalisation =
                                   fentra::growth_normalisation::today) {
  std::vector<double> out(z.size());
  fentra::evaluate(m, q, z.data(), out.data(), z.size(), units::mpc_over_h, normalisation,
                   evaluation_method::integrated);
  return out;
}

std::vector<double> fitted(const fentra::model& m, quantity q, const std::vector<double>& z,
                           fentra::growth_normalisation normalisation) {
  std::vector<double> out(z.size());
  fentra::evaluate(m, q, z.data(), out.data(), z.size(), units::mpc_over_h, normalisation);
  return out;
}

const std::vector<double> redshifts = {1e-9, 1e-5, 1e-3, 0.1, 0.5, 1.0, 2.5, 10.0, 100.0, 1100.0};

TEST(ModelIntegrated, DistancesAndTimesAgreeWithTheReference) {
  const double hubble_mpc = 2997.92458;
  for (const model_case& c : models) {
    SCOPED_TRACE(c.name);
    const double gyr = 3.0856775814913673e22 / 1e5 / (1e9 * 365.25 * 86400.0) / c.parameters.h;
    const fentra::model m = made(c);
    const model_reference::background r = reference_of(c);
    const std::vector<double> chi = integrated(m, quantity::comoving, redshifts);
    const std::vector<double> luminosity = integrated(m, quantity::luminosity, redshifts);
    const std::vector<double> modulus = integrated(m, quantity::distance_modulus, redshifts);
    const std::vector<double> lookback = integrated(m, quantity::lookback_time, redshifts);
    const std::vector<double> age = integrated(m, quantity::age, redshifts);
    for (std::size_t i = 0; i < redshifts.size(); ++i) {
      const double z = redshifts[i];
      SCOPED_TRACE("z = " + std::to_string(z));
      const double tol = z >= 1e-4 ? 1e-10 : 1e-9;
      const double x = r.comoving(z), s = r.transverse(x);
      EXPECT_LE(relative(chi[i], x * hubble_mpc), tol);
      EXPECT_LE(relative(luminosity[i], s * (1.0 + z) * hubble_mpc), tol);
      const double mu = 5.0 * std::log10(s * (1.0 + z) * hubble_mpc / c.parameters.h * 1e6) - 5.0;
      EXPECT_NEAR(modulus[i], mu, 1e-9);  // in Mpc whatever the units
      EXPECT_LE(relative(lookback[i], r.lookback(z) * gyr), tol);
      EXPECT_LE(relative(age[i], r.age(z) * gyr), tol);
    }
  }
}

// The integrated growth against the fitted growth (held to the reference by
// test_model_reference) at every redshift, blueshifts and the radiation era included,
// where the two differ by less than the error bound.
TEST(ModelIntegrated, GrowthAgreesWithTheFittedGrowthEverywhere) {
  const std::vector<double> everywhere = {-0.3, -1e-6, 0.0, 1e-6, 0.02, 0.5, 1.0, 2.0,
                                          3.0, 10.0, 100.0, 1100.0, 1e4, 1e6};
  using fentra::growth_normalisation;
  for (const model_case& c : models) {
    SCOPED_TRACE(c.name);
    const fentra::model m = made(c);
    for (growth_normalisation n : {growth_normalisation::today, growth_normalisation::a}) {
      for (quantity q : {quantity::growth, quantity::growth_rate}) {
        const std::vector<double> ours = integrated(m, q, everywhere, n);
        const std::vector<double> theirs = fitted(m, q, everywhere, n);
        for (std::size_t i = 0; i < everywhere.size(); ++i)
          EXPECT_LE(relative(ours[i], theirs[i]), 1e-10)
              << fentra::describe(q).name << " z = " << everywhere[i];
      }
    }
  }
}

// The integrated growth against the reference (GSL's 8(9) pair on the equation for D) at
// the error bound itself in every class the first-call benchmark times (the cosmological
// constant's, w0-wa with photons and one or three massive neutrinos among them, and one
// rich in radiation), from today to z = 10^6: D in both normalisations and f, each call
// asking for the redshifts unsorted and the growth and its rate apart.
TEST(ModelIntegrated, GrowthHoldsToTheBoundInEveryClass) {
  const model_case classes[] = {
      {"cosmological constant flat", with(0.3, 0.7, -1.0, 0.0, 0.0, massless), true},
      {"cosmological constant closed", with(0.3, 0.8, -1.0, 0.0, 0.0, massless), false},
      {"w0wa flat", with(0.3, 0.7, -0.9, 0.2, 0.0, massless), true},
      {"w0wa open", with(0.3, 0.6, -0.75, -0.8, 0.0, massless), false},
      {"w0wa photons flat", with(0.3, 0.7, -0.9, 0.2, t, massless), true},
      {"w0wa one massive flat", with(0.31, 0.69, -0.9, 0.2, t, {{0.0, 0.0, 0.06}}), true},
      {"w0wa three massive flat", with(0.3, 0.7, -0.9, 0.2, t, {{0.02, 0.03, 0.05}}), true},
      {"three massive closed", with(0.3, 0.77, -1.0, 0.0, t, {{0.05, 0.07, 0.1}}), false},
      // Equality at z = 60: f is 1e-5 at z = 1e6, and w' must hold to that, not to 1.
      {"w0wa radiation-rich flat", with(0.05, 0.95, -0.6, 0.5, 8.0, massless), true},
  };
  const std::vector<double> zs = {2.3, 1e-6, 0.0, 0.02, 0.5, 1.0, 3.0, 10.0, 100.0, 1100.0,
                                  1e4, 1e6};
  using fentra::growth_normalisation;
  for (const model_case& c : classes) {
    SCOPED_TRACE(c.name);
    const fentra::model m = made(c);
    const model_reference::background r = reference_of(c);
    const std::vector<std::array<double, 2>> expected = r.growth_and_rate(zs);
    const double today = r.growth_and_rate({0.0})[0][0];
    const std::vector<double> d = integrated(m, quantity::growth, zs);
    const std::vector<double> d_a = integrated(m, quantity::growth, zs, growth_normalisation::a);
    const std::vector<double> f = integrated(m, quantity::growth_rate, zs);
    for (std::size_t i = 0; i < zs.size(); ++i) {
      SCOPED_TRACE("z = " + std::to_string(zs[i]));
      EXPECT_LE(relative(d[i], expected[i][0] / today), 1e-10);
      EXPECT_LE(relative(d_a[i], expected[i][0]), 1e-10);
      EXPECT_LE(relative(f[i], expected[i][1]), 1e-10);
    }
  }
}

// The automatic method chooses by the model's class: the series of the distances and
// times where the model has radiation and the fits where it has none (but the distances'
// closed form in the flat cosmological constant models), the growth equation's own solve
// always; bit for bit the method it chooses.
TEST(ModelIntegrated, AutomaticChoosesByTheModelsClass) {
  const std::vector<double> z = {-0.2, 0.0, 0.02, 0.7, 3.0, 1100.0};
  using fentra::growth_normalisation;
  auto by = [&](const fentra::model& m, quantity q, evaluation_method method) {
    std::vector<double> out(z.size());
    fentra::evaluate(m, q, z.data(), out.data(), z.size(), units::mpc,
                     growth_normalisation::today, method);
    return out;
  };
  for (const model_case& c : models) {
    SCOPED_TRACE(c.name);
    const fentra::model m = made(c);
    const bool radiation = c.parameters.t_cmb > 0.0;
    for (quantity q : {quantity::comoving, quantity::distance_modulus, quantity::lookback_time,
                       quantity::age, quantity::growth, quantity::growth_rate,
                       quantity::hubble}) {
      SCOPED_TRACE(fentra::describe(q).name);
      const bool growth = q == quantity::growth || q == quantity::growth_rate;
      // The flat cosmological constant models take the distances' closed form.
      const bool distance = q == quantity::comoving || q == quantity::distance_modulus;
      const bool closed_form = distance && c.flat && c.parameters.w0 == -1.0 && !radiation;
      const evaluation_method chosen = growth || radiation || closed_form
                                           ? evaluation_method::integrated
                                           : evaluation_method::fitted;
      const std::vector<double> automatic = by(m, q, evaluation_method::automatic);
      const std::vector<double> expected = by(m, q, chosen);
      for (std::size_t i = 0; i < z.size(); ++i)
        EXPECT_TRUE(same_bits(automatic[i], expected[i])) << "z = " << z[i];
    }
  }
}

// A redshift's value alone is its value among others: blueshifts, today, infinity and NaN,
// in a call longer than a chunk and in one shorter.
TEST(ModelIntegrated, EachRedshiftHasItsBitsWhateverElseTheCallHolds) {
  const double nan_value = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> mixed = {0.5, -0.3, std::numeric_limits<double>::infinity(), 2.0,
                               nan_value, -1.0, 0.0, 1100.0, 1e-7, -2.0};
  for (int i = 0; i < 300; ++i) mixed.push_back(0.01 * i);
  const quantity quantities[] = {quantity::comoving, quantity::angular_diameter,
                                 quantity::distance_modulus, quantity::comoving_volume,
                                 quantity::lookback_time, quantity::age, quantity::growth,
                                 quantity::growth_rate};
  for (const model_case& c : models) {
    SCOPED_TRACE(c.name);
    const fentra::model m = made(c);
    for (quantity q : quantities) {
      SCOPED_TRACE(fentra::describe(q).name);
      const std::vector<double> all = integrated(m, q, mixed);
      const std::vector<double> reversed_input(mixed.rbegin(), mixed.rend());
      const std::vector<double> reversed = integrated(m, q, reversed_input);
      for (std::size_t i = 0; i < mixed.size(); ++i) {
        const std::vector<double> alone = integrated(m, q, {mixed[i]});
        EXPECT_TRUE(same_bits(all[i], alone[0])) << "z = " << mixed[i];
        EXPECT_TRUE(same_bits(reversed[mixed.size() - 1 - i], alone[0])) << "z = " << mixed[i];
      }
    }
  }
}

// Integrated calls first, fitted calls after: the fitted values are those of a model that
// only ever had fitted calls.
TEST(ModelIntegrated, FittedCallsAfterIntegratedOnesKeepTheirBits) {
  const std::vector<double> z = {0.0, 0.02, 0.7, 3.0, 1100.0};
  for (const model_case& c : models) {
    SCOPED_TRACE(c.name);
    for (quantity q : {quantity::luminosity, quantity::growth, quantity::growth_rate}) {
      SCOPED_TRACE(fentra::describe(q).name);
      std::vector<double> fitted_only(z.size()), after(z.size());
      {
        const fentra::model m = made(c);
        fentra::evaluate(m, q, z.data(), fitted_only.data(), z.size());
      }
      const fentra::model m = made(c);
      integrated(m, quantity::luminosity, z);
      integrated(m, quantity::lookback_time, z);
      integrated(m, quantity::growth, z);
      integrated(m, quantity::growth_rate, z);
      fentra::evaluate(m, q, z.data(), after.data(), z.size());
      for (std::size_t i = 0; i < z.size(); ++i)
        EXPECT_TRUE(same_bits(after[i], fitted_only[i])) << "z = " << z[i];
    }
  }
}

}  // namespace
