// The typed model where its accuracy is hardest to keep, against the independent reference
// of tests/support/model_reference.h: the lookback time's inverse in radiation-rich models,
// the angular diameter distance across short intervals, the luminosity distance's and the
// distance modulus's inverses at the earliest times, the age's report of where it misses,
// the modulus of blueshifts, and the parameter ranges (refused outside, holding at their
// corners).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "cosmology/model/model.h"
#include "cosmology/quantities/kernels.h"
#include "tests/support/model_reference.h"
#include "tests/support/typed_models.h"
#include "tests/support/quadrature.h"

namespace {

using fentra::quantity;
using fentra::units;

constexpr double t_cmb = 2.7255;
constexpr double hubble_mpc = 2997.92458;  // c / (100 km/s/Mpc) in Mpc
constexpr double gyr_per_hubble_time = 3.0856775814913673e22 / 1e5 / (1e9 * 365.25 * 86400.0);
constexpr double epsilon = std::numeric_limits<double>::epsilon();

using model_case = fentra_test::typed_model_case;
using fentra_test::made;
using fentra_test::reference_of;

fentra::model_parameters with(double omega_m, double omega_de, double h, double t, double n_eff,
                              double w0 = -1.0, double wa = 0.0,
                              std::array<double, 3> m_nu = {{0.0, 0.0, 0.0}}) {
  return fentra_test::parameters_with(omega_m, omega_de, w0, wa, t, m_nu, h, n_eff);
}

std::vector<double> log_spaced(double lowest, double highest, int count) {
  std::vector<double> z;
  for (int i = 0; i < count; ++i)
    z.push_back(lowest * std::pow(highest / lowest, static_cast<double>(i) / (count - 1)));
  z.back() = highest;
  return z;
}

// The stderr lines of f that carry the library's warnings.
template <class F>
std::string warnings_of(F f) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

int lines_in(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// Radiation-rich models, where the lookback time flattens fastest towards the big bang.
const model_case radiation_rich[] = {
    {"photons, h 0.3", with(0.3, 0.7, 0.3, t_cmb, 0.0), true},
    {"photons, h 0.1", with(0.3, 0.7, 0.1, t_cmb, 0.0), true},
    {"Omega_m 0.1, h 0.5", with(0.1, 0.9, 0.5, t_cmb, 3.046), true},
    {"Omega_m 0.05, h 0.7", with(0.05, 0.95, 0.7, t_cmb, 3.046), true},
    {"curved, massive", with(0.2, 0.7, 0.3, t_cmb, 3.046, -1.0, 0.0, {{0.0, 0.0, 0.06}}), false},
};

// The round trip z -> t -> z holds to 1e-9 (1 + z) wherever one rounding of t allows it,
// and to that rounding elsewhere, by the fits and by the Newton search (each from the
// forward call of its method); a warning, once per model, says where the bound is missed,
// and none is given where it is not.
const fentra::evaluation_method both_methods[] = {fentra::evaluation_method::fitted,
                                                  fentra::evaluation_method::integrated};

TEST(ModelAccuracy, LookbackInverseHoldsItsBound) {
  const std::vector<double> zs = log_spaced(1e-5, 1e5, 151);
  for (const model_case& c : radiation_rich)
    for (fentra::evaluation_method method : both_methods) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(static_cast<int>(method));
      const fentra::model m = made(c);
      std::vector<double> t(zs.size()), back(zs.size());
      fentra::evaluate(m, quantity::lookback_time, zs.data(), t.data(), zs.size(), units::mpc,
                       fentra::growth_normalisation::today, method);
      bool bound_missable = false;
      const std::string said = warnings_of([&] {
        for (int again = 0; again < 2; ++again)
          fentra::redshift_at(m, quantity::lookback_time, t.data(), back.data(), zs.size(),
                              units::mpc, method);
      });
      for (std::size_t i = 0; i < zs.size(); ++i) {
        const double z = zs[i];
        const double e =
            std::sqrt(m.shape().cubic(1.0 / (1.0 + z)) * (1.0 + z) * (1.0 + z) * (1.0 + z));
        const double rounding = epsilon * t[i] / (gyr_per_hubble_time / c.parameters.h) * e;
        bound_missable = bound_missable || rounding > 1e-9;
        EXPECT_LE(std::fabs(back[i] - z) / (1.0 + z), std::max(1e-9, 4.0 * rounding))
            << "z = " << z;
      }
      EXPECT_EQ(lines_in(said), bound_missable ? 1 : 0) << said;
      if (bound_missable) {
        EXPECT_NE(said.find("the redshift at a lookback time holds to"), std::string::npos);
      }
    }
}

// Where one rounding of t allows the bound (z <= 1e4 in Planck18), no warning.
TEST(ModelAccuracy, LookbackInverseOfPlanck18) {
  for (fentra::evaluation_method method : both_methods)
    for (double highest : {1e4, 1e5}) {
      SCOPED_TRACE(static_cast<int>(method));
      const fentra::model m = fentra::model::planck18();
      const std::vector<double> zs = log_spaced(10.0, highest, 61);
      std::vector<double> t(zs.size()), back(zs.size());
      fentra::evaluate(m, quantity::lookback_time, zs.data(), t.data(), zs.size(), units::mpc,
                       fentra::growth_normalisation::today, method);
      const std::string said = warnings_of([&] {
        fentra::redshift_at(m, quantity::lookback_time, t.data(), back.data(), zs.size(),
                            units::mpc, method);
      });
      double worst = 0.0;
      for (std::size_t i = 0; i < zs.size(); ++i)
        worst = std::max(worst, std::fabs(back[i] - zs[i]) / (1.0 + zs[i]));
      if (highest == 1e4) {
        EXPECT_LE(worst, 1e-9);
        EXPECT_EQ(said, "");
      } else {
        EXPECT_LE(worst, 1e-7);  // one rounding of t at z = 1e5 moves z by 1e-8 (1 + z)
        EXPECT_EQ(lines_in(said), 1) << said;
      }
    }
}

// D_A of z2 seen from z1 over intervals short and long, blueshifts included, against the
// reference's integral over the interval itself.
TEST(ModelAccuracy, AngularDiameterAcrossShortIntervals) {
  const model_case models[] = {
      {"flat", with(0.3, 0.7, 0.7, 0.0, 3.046), true},
      {"closed w0wa", with(0.3, 0.8, 0.7, 0.0, 3.046, -0.9, 0.3), false},
      {"open massless", with(0.3, 0.6, 0.7, t_cmb, 3.046, -1.1, 0.2), false},
      {"three massive", with(0.3, 0.7, 0.7, t_cmb, 3.046, -1.0, 0.0, {{0.05, 0.07, 0.1}}), true},
  };
  const double pairs[][2] = {{1.0, 1.0 + 1e-8}, {3.0, 3.0 + 1e-6}, {1.0, 1.0 + 1e-10},
                             {0.5, 0.5001},     {2.0, 2.05},       {1100.0, 1100.5},
                             {1e5, 1.2e5},      {0.0, 1e-9},       {-0.3, -0.3 + 1e-7},
                             {-0.2, 0.1},       {0.1, 3.0},        {10.0, 10.0 + 1e-12},
                             {1e4, 1e6},        {3e6, 1e9}};
  const std::size_t n = sizeof(pairs) / sizeof(pairs[0]);
  for (const model_case& c : models) {
    SCOPED_TRACE(c.name);
    const fentra::model m = made(c);
    const model_reference::background r = reference_of(c);
    std::vector<double> z1(n), z2(n), out(n);
    for (std::size_t i = 0; i < n; ++i) z1[i] = pairs[i][0], z2[i] = pairs[i][1];
    fentra::angular_diameter_between(m, z1.data(), z2.data(), out.data(), n, units::mpc_over_h);
    for (std::size_t i = 0; i < n; ++i) {
      const double chi = fentra_test::qags(
          [&](double z) { return 1.0 / std::sqrt(r.e2(1.0 / (1.0 + z))); }, z1[i], z2[i]);
      const double expected = r.transverse(chi) / (1.0 + z2[i]) * hubble_mpc;
      EXPECT_LE(std::fabs(out[i] - expected) / expected, 1e-10)
          << "z1 = " << z1[i] << ", z2 = " << z2[i];
    }
  }
}

// Every luminosity distance and distance modulus the forward call gives, to z = 1e12,
// has its redshift back by every method (the Newton search's up to its range, the fits'
// beyond); values no redshift gives have NaN.
TEST(ModelAccuracy, LuminosityInversesReachTheEarliestTimes) {
  const fentra::evaluation_method methods[] = {fentra::evaluation_method::fitted,
                                               fentra::evaluation_method::integrated,
                                               fentra::evaluation_method::automatic};
  const model_case models[] = {
      {"no radiation", with(0.3, 0.7, 0.7, 0.0, 3.046), true},
      {"planck-like", with(0.31, 0.69, 0.68, t_cmb, 3.046, -1.0, 0.0, {{0.0, 0.0, 0.06}}), true},
      {"closed", with(0.3, 0.8, 0.7, t_cmb, 3.046), false},
      {"open w0wa", with(0.3, 0.6, 0.7, 0.0, 3.046, -0.75, -0.8), false},
  };
  const std::vector<double> zs = log_spaced(1e-3, 1e12, 91);
  for (const model_case& c : models) {
    SCOPED_TRACE(c.name);
    const fentra::model m = made(c);
    for (fentra::evaluation_method method : methods)
      for (quantity q : {quantity::luminosity, quantity::distance_modulus}) {
        SCOPED_TRACE(fentra::describe(q).name);
        SCOPED_TRACE(static_cast<int>(method));
        std::vector<double> values(zs.size()), back(zs.size());
        fentra::evaluate(m, q, zs.data(), values.data(), zs.size(), units::mpc,
                         fentra::growth_normalisation::today, method);
        fentra::redshift_at(m, q, values.data(), back.data(), zs.size(), units::mpc, method);
        for (std::size_t i = 0; i < zs.size(); ++i)
          EXPECT_LE(std::fabs(back[i] - zs[i]) / (1.0 + zs[i]), 1e-9) << "z = " << zs[i];
        if (q != quantity::luminosity) continue;  // every modulus is some distance's
        const double unreached[] = {-1.0, std::numeric_limits<double>::infinity()};
        double z[2];
        fentra::redshift_at(m, q, unreached, z, 2, units::mpc, method);
        EXPECT_TRUE(std::isnan(z[0]) && std::isnan(z[1]));
      }
  }
}

// Dark energy with w0 + wa just below 0: the age holds to 1e-10 up to z = 1e8 and says
// nothing there; asked beyond, where it misses, one line names where.
TEST(ModelAccuracy, AgeWarnsOnlyWhereItMisses) {
  for (double sum : {-0.01, -0.05, -0.2}) {
    SCOPED_TRACE("w0 + wa = " + std::to_string(sum));
    const model_case c{"w0 + wa near 0", with(0.3, 0.7, 0.7, 0.0, 3.046, -0.9, sum + 0.9), true};
    const fentra::model m = made(c);
    const model_reference::background r = reference_of(c);
    const std::vector<double> zs = {0.0, 1.0, 100.0, 1e4, 1e6, 1e8};
    std::vector<double> age(zs.size());
    const std::string said = warnings_of(
        [&] { fentra::evaluate(m, quantity::age, zs.data(), age.data(), zs.size()); });
    EXPECT_EQ(said, "");
    for (std::size_t i = 0; i < zs.size(); ++i) {
      const double expected = r.age(zs[i]) * gyr_per_hubble_time / c.parameters.h;
      EXPECT_LE(std::fabs(age[i] - expected) / expected, 1e-10) << "z = " << zs[i];
    }
    const double early = 1e14;
    double early_age = 0.0;
    const std::string beyond = warnings_of([&] {
      for (int again = 0; again < 2; ++again)
        fentra::evaluate(m, quantity::age, &early, &early_age, 1);
    });
    const double expected = r.age(early) * gyr_per_hubble_time / c.parameters.h;
    const double error = std::fabs(early_age - expected) / expected;
    // Misses there for the first two (5e-5 and 5e-6), holds for the third (3e-12).
    EXPECT_EQ(lines_in(beyond), error > 1e-10 ? 1 : 0) << error << ": " << beyond;
    if (error > 1e-10) {
      EXPECT_NE(beyond.find("relative only up to z = "), std::string::npos) << beyond;
    }
  }
}

// The distance modulus of a blueshift is that of |D_L|, as astropy has it.
TEST(ModelAccuracy, DistanceModulusOfBlueshifts) {
  const model_case c{"flat", with(0.3, 0.7, 0.7, t_cmb, 3.046), true};
  const fentra::model m = made(c);
  const model_reference::background r = reference_of(c);
  for (double z : {-0.5, -0.1, -1e-3}) {
    double mu = 0.0;
    fentra::evaluate(m, quantity::distance_modulus, &z, &mu, 1);
    const double d_l = std::fabs(r.transverse(-r.comoving(z)) * (1.0 + z)) * hubble_mpc / c.parameters.h;
    EXPECT_NEAR(mu, 5.0 * std::log10(d_l * 1e6) - 5.0, 1e-9) << "z = " << z;
  }
}

// Every parameter out of its range is refused with its name and the range; at the corners
// of the ranges the model holds its distances and age against the reference.
TEST(ModelAccuracy, ParameterRanges) {
  struct refusal { const char* what; fentra::model_parameters p; const char* message; };
  const fentra::model_parameters base = with(0.3, 0.7, 0.7, t_cmb, 3.046);
  std::vector<refusal> cases;
  auto add = [&](const char* what, auto change, const char* message) {
    fentra::model_parameters p = base;
    change(p);
    cases.push_back({what, p, message});
  };
  add("t_cmb 1e100", [](auto& p) { p.t_cmb = 1e100; }, "t_cmb = 1e+100: must be finite and in [0.001, 10] K");
  add("t_cmb 1e6", [](auto& p) { p.t_cmb = 1e6; }, "t_cmb = 1000000: must be finite and in [0.001, 10] K");
  add("t_cmb 1e-320", [](auto& p) { p.t_cmb = 1e-320; }, "(0: no radiation)");
  add("mass 1e300", [](auto& p) { p.m_nu[0] = 1e300; }, "m_nu[0] = 1.0000000000000001e+300: must be finite and in [0, 10] eV");
  add("omega_m 1e300", [](auto& p) { p.omega_m = 1e300; }, "omega_m = 1.0000000000000001e+300: must be finite and in [0.001, 10]");
  add("omega_m 1e-300", [](auto& p) { p.omega_m = 1e-300; }, "omega_m = 1e-300: must be finite and in [0.001, 10]");
  add("omega_de -1e3", [](auto& p) { p.omega_de = -1e3; }, "omega_de = -1000: must be finite and in [-10, 10]");
  add("h 0.01", [](auto& p) { p.h = 0.01; }, "h = 0.01: must be finite and in [0.1, 10] (h is H0 / 100)");
  add("w0 -1e3", [](auto& p) { p.w0 = -1e3; }, "w0 = -1000: must be finite and in [-10, 10]");
  add("wa 1e3", [](auto& p) { p.wa = 1e3; }, "wa = 1000: must be finite and in [-10, 10]");
  add("n_eff 1e10", [](auto& p) { p.n_eff = 1e10; }, "n_eff = 10000000000: must be finite and in [0, 20]");
  for (const refusal& x : cases) {
    for (bool flat : {false, true}) {
      if (flat && std::string(x.what).rfind("omega_de", 0) == 0) continue;  // flat: not read
      try {
        if (flat) fentra::model::flat(x.p); else fentra::model m(x.p);
        ADD_FAILURE() << x.what << ": no exception";
      } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find(x.message), std::string::npos)
            << x.what << ": " << e.what();
      }
    }
  }
  const model_case corners[] = {
      {"hot, light, slow", with(0.3, 0.7, 0.1, 10.0, 20.0), true},
      {"little matter", with(1e-3, 0.7, 0.7, t_cmb, 3.046), false},
      {"much matter", with(10.0, 0.0, 0.7, t_cmb, 3.046), true},
      {"heavy neutrinos", with(0.3, 0.7, 0.7, t_cmb, 3.046, -1.0, 0.0, {{10.0, 10.0, 10.0}}), true},
      {"cold, heavy neutrinos", with(0.3, 0.7, 0.7, 1e-3, 3.046, -1.0, 0.0, {{10.0, 10.0, 10.0}}), true},
      {"phantom", with(0.3, 0.7, 0.7, t_cmb, 3.046, -10.0, 0.0), true},
      {"negative dark energy", with(0.3, -10.0, 0.7, 0.0, 3.046), false},
      {"fast h", with(0.3, 0.7, 10.0, t_cmb, 3.046, -0.5, -10.0 + 9.0), true},
  };
  for (const model_case& c : corners) {
    SCOPED_TRACE(c.name);
    const fentra::model m = made(c);
    const model_reference::background r = reference_of(c);
    for (double z : {0.5, 3.0, 10.0}) {
      double chi = 0.0, age = 0.0;
      fentra::evaluate(m, quantity::comoving, &z, &chi, 1, units::mpc_over_h);
      fentra::evaluate(m, quantity::age, &z, &age, 1);
      const double expected_chi = r.comoving(z) * hubble_mpc;
      const double expected_age = r.age(z) * gyr_per_hubble_time / c.parameters.h;
      EXPECT_LE(std::fabs(chi - expected_chi) / expected_chi, 1e-10) << "z = " << z;
      EXPECT_LE(std::fabs(age - expected_age) / expected_age, 1e-10) << "z = " << z;
    }
  }
}

}  // namespace
