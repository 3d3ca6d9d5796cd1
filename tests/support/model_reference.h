#ifndef FENTRA_TESTS_MODEL_REFERENCE_H
#define FENTRA_TESTS_MODEL_REFERENCE_H

// An independent reference for the typed model: E^2 written out from the parameters, the
// neutrino integral by GSL's QAGIU, distances, times and volumes by nested QAGS, and the
// growth factor by GSL's Runge-Kutta-Prince-Dormand 8(9) on D in ln a. Hubble units (c/H0,
// 1/H0). For test executables that link GSL.
#include <gsl/gsl_errno.h>
#include <gsl/gsl_odeiv2.h>

#include <algorithm>
#include <array>
#include <vector>
#include <cmath>
#include <functional>
#include <memory>

#include "tests/support/quadrature.h"

namespace model_reference {

// A massive species: mass in eV, temperature per T_CMB, degeneracy.
struct species {
  double mass, temperature, degeneracy;
};

// Neutrinos as N_eff shared by three species of masses m_nu; or, with stated_species, as
// n_ur massless species (at (4/11)^(1/3) T_CMB) beside the massive ones of ncdm.
struct parameters {
  double omega_m, omega_de, h, w0, wa, t_cmb, n_eff;
  std::array<double, 3> m_nu;
  bool flat;
  bool stated_species = false;
  double n_ur = 0.0;
  std::vector<species> ncdm = {};
};

// Every integral through the tests' one reference quadrature.
using fentra_test::qags;

// integral_0^inf of a Fermi-Dirac integrand: QAGS on [0, s] and [s, s + 100], with s the
// integrand's own scale (e^-100 is far below double precision), at most 30, so that the
// first interval stays narrow enough for QAGS to find the peak near x ~ 3 whatever y.
inline double integral_to_infinity(const std::function<double(double)>& f, double scale) {
  const double s = std::min(std::max(scale, 1.0), 30.0);
  return qags(f, 0.0, s) + qags(f, s, s + 100.0);
}

constexpr double pi = 3.14159265358979323846;

// F(y) and y F'(y), the Fermi-Dirac energy integral relative to the massless one.
inline double fermi(double y) {
  const double n = 120.0 / (7.0 * std::pow(pi, 4));
  return n * integral_to_infinity(
                 [&](double x) { return x * x * std::sqrt(x * x + y * y) / (std::exp(x) + 1.0); },
                 y);
}
inline double fermi_slope(double y) {
  if (y == 0.0) return 0.0;
  const double n = 120.0 / (7.0 * std::pow(pi, 4));
  return n * integral_to_infinity([&](double x) {
           return x * x * y * y / std::sqrt(x * x + y * y) / (std::exp(x) + 1.0);
         }, y);
}

class background {
 public:
  explicit background(const parameters& p) : p_(p) {
    const double mpc = 3.0856775814913673e22, c = 299792458.0;
    const double h0 = p.h * 1e5 / mpc;
    const double rho = 3.0 * h0 * h0 / (8.0 * pi * 6.67430e-11);
    omega_gamma_ = p.t_cmb > 0.0 ? 4.0 * 5.670374419e-8 * std::pow(p.t_cmb, 4) / (c * c * c) / rho
                                 : 0.0;
    // Each species as (y today, density when relativistic per photon density), the latter
    // g (T / T_nu)^4 times a massless one at T_nu = (4/11)^(1/3) T_CMB, for degeneracy g;
    // the massless one as astropy rounds 7/8 (4/11)^(4/3).
    const double t_nu = std::pow(4.0 / 11.0, 1.0 / 3.0), massless = 0.22710731766;
    if (!p.stated_species) {
      for (int i = 0; i < 3; ++i)
        terms_.push_back({p.m_nu[i] / (8.617333262e-5 * t_nu * p.t_cmb),
                          massless * p.n_eff / 3.0});
    } else {
      terms_.push_back({0.0, massless * p.n_ur});
      for (const species& s : p.ncdm)
        terms_.push_back({s.mass / (8.617333262e-5 * s.temperature * p.t_cmb),
                          massless * s.degeneracy * std::pow(s.temperature / t_nu, 4)});
    }
    double relativistic = 0.0;
    for (const term& t : terms_) relativistic += t.weight;
    relativistic_ = relativistic;
    const double radiation = p.t_cmb > 0.0 ? omega_gamma_ * (1.0 + nu(1.0)) : 0.0;
    omega_de_ = p.flat ? 1.0 - p.omega_m - radiation : p.omega_de;
    omega_k_ = p.flat ? 0.0 : 1.0 - p.omega_m - p.omega_de - radiation;
  }
  double omega_k() const { return omega_k_; }
  double omega_gamma() const { return omega_gamma_; }
  // Neutrinos per photon density.
  double nu(double a) const {
    double sum = 0.0;
    for (const term& t : terms_) sum += t.weight * fermi(t.y * a);
    return sum;
  }
  double e2(double a) const {
    const double de = omega_de_ * std::pow(a, -3.0 * (1.0 + p_.w0 + p_.wa)) *
                      std::exp(-3.0 * p_.wa * (1.0 - a));
    const double rad = omega_gamma_ == 0.0 ? 0.0 : omega_gamma_ * (1.0 + nu(a)) / std::pow(a, 4);
    return p_.omega_m / (a * a * a) + omega_k_ / (a * a) + rad + de;
  }
  // d ln E^2 / d ln a.
  double log_slope(double a) const {
    const double de = omega_de_ * std::pow(a, -3.0 * (1.0 + p_.w0 + p_.wa)) *
                      std::exp(-3.0 * p_.wa * (1.0 - a));
    double rad_slope = 0.0;
    if (omega_gamma_ != 0.0) {
      double s = -4.0 * (1.0 + nu(a));
      for (const term& t : terms_) s += t.weight * fermi_slope(t.y * a);
      rad_slope = omega_gamma_ * s / std::pow(a, 4);
    }
    const double de_slope = de * (-3.0 * (1.0 + p_.w0 + p_.wa) + 3.0 * p_.wa * a);
    return (-3.0 * p_.omega_m / (a * a * a) - 2.0 * omega_k_ / (a * a) + rad_slope + de_slope) /
           e2(a);
  }
  // Beyond z = 1 in u = sqrt(a), where both integrands stay finite as a -> 0 (in a, the
  // distance's grows as a^-1/2, and the rule lost the last 1e-4 of it at z = 1e8).
  double comoving(double z) const {
    auto in_z = [&](double x) { return 1.0 / std::sqrt(e2(1.0 / (1.0 + x))); };
    if (z <= 1.0) return qags(in_z, 0.0, z);
    auto in_u = [&](double u) { return 2.0 / (u * u * u * std::sqrt(e2(u * u))); };
    return qags(in_z, 0.0, 1.0) + qags(in_u, 1.0 / std::sqrt(1.0 + z), std::sqrt(0.5));
  }
  double lookback(double z) const {
    auto in_z = [&](double x) { return 1.0 / ((1.0 + x) * std::sqrt(e2(1.0 / (1.0 + x)))); };
    if (z <= 1.0) return qags(in_z, 0.0, z);
    auto in_u = [&](double u) { return 2.0 / (u * std::sqrt(e2(u * u))); };
    return qags(in_z, 0.0, 1.0) + qags(in_u, 1.0 / std::sqrt(1.0 + z), std::sqrt(0.5));
  }
  double age(double z) const {
    auto in_a = [&](double a) { return a == 0.0 ? 0.0 : 1.0 / (a * std::sqrt(e2(a))); };
    return qags(in_a, 0.0, 1.0 / (1.0 + z));
  }
  double transverse(double chi) const {
    const double k = std::sqrt(std::fabs(omega_k_));
    if (omega_k_ < 0.0) return std::sin(k * chi) / k;
    if (omega_k_ > 0.0) return std::sinh(k * chi) / k;
    return chi;
  }
  // 4 pi integral_0^z S_k(chi(z'))^2 / E(z') dz'.
  double volume(double z) const {
    return 4.0 * pi * qags([&](double x) {
             const double s = transverse(comoving(x));
             return s * s / std::sqrt(e2(1.0 / (1.0 + x)));
           }, 0.0, z, fentra_test::nested_relative_accuracy);
  }
  // D with D -> a + 2 a_eq / 3 early, a_eq = Omega_gamma (1 + every neutrino relativistic) / Omega_m.
  // {D, f} at each of the redshifts, in one integration.
  std::vector<std::array<double, 2>> growth_and_rate(std::vector<double> zs) const {
    const double a_eq = omega_gamma_ * (1.0 + relativistic_) / p_.omega_m;
    const double start = 1e-10;
    double y[2] = {start + 2.0 * a_eq / 3.0, start};  // D, dD/dln a
    auto rhs = [](double x, const double s[], double ds[], void* params) -> int {
      const background& b = *static_cast<const background*>(params);
      const double a = std::exp(x);
      ds[0] = s[1];
      ds[1] = -(2.0 + 0.5 * b.log_slope(a)) * s[1] +
              1.5 * b.p_.omega_m / (a * a * a * b.e2(a)) * s[0];
      return GSL_SUCCESS;
    };
    gsl_odeiv2_system sys = {rhs, nullptr, 2, const_cast<background*>(this)};
    std::unique_ptr<gsl_odeiv2_driver, void (*)(gsl_odeiv2_driver*)> d(
        gsl_odeiv2_driver_alloc_y_new(&sys, gsl_odeiv2_step_rk8pd, 1e-4, 0.0, 1e-14),
        gsl_odeiv2_driver_free);
    std::vector<std::size_t> order(zs.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) { return zs[i] > zs[j]; });
    std::vector<std::array<double, 2>> result(zs.size());
    double x = std::log(start);
    for (std::size_t i : order) {
      gsl_odeiv2_driver_apply(d.get(), &x, -std::log1p(zs[i]), y);
      result[i] = {y[0], y[1] / y[0]};
    }
    return result;
  }

 private:
  struct term {
    double y, weight;
  };
  parameters p_;
  double omega_gamma_ = 0.0, omega_de_ = 0.0, omega_k_ = 0.0, relativistic_ = 0.0;
  std::vector<term> terms_;
};

}  // namespace model_reference

#endif
