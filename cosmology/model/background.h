#ifndef FENTRA_COSMOLOGY_MODEL_BACKGROUND_H
#define FENTRA_COSMOLOGY_MODEL_BACKGROUND_H

#include <array>
#include <atomic>
#include <functional>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cosmology/model/flat_constant_distance.h"
#include "cosmology/numerics/piecewise_polynomial.h"

class chebyshev_panels;
namespace fentra {
class growth_collocation;
}

// The dimensionless background of a model and its fits, in Hubble lengths c/H0 and Hubble
// times 1/H0, in the variable u = sqrt(a), in which the integrands stay smooth down to
// a = 0. With P(a) = a^3 E(a)^2
//   = Omega_m + Omega_k a + Omega_de a^-3(w0+wa) e^-3wa(1-a) + Omega_gamma (1 + nu(a)) / a,
// nu(a) = 7/8 (4/11)^(4/3) (N_ur + sum_i g_i F(y_i a)) over the massless and massive
// neutrino species (F: cosmology/model/neutrino_density.h),
//   comoving distance  chi(u) = integral_u^1 2 du' / sqrt(P(u'^2)),
//   lookback time      t(u)   = integral_u^1 2 u'^2 du' / sqrt(P(u'^2)),
//   age                T(u)   = integral_0^u 2 u'^2 du' / sqrt(P(u'^2)).
// The growth factor D is on the growing mode that starts as a + 2 a_eq / 3 (Meszaros; a
// without radiation), with a_eq = Omega_r / Omega_m, Omega_r the radiation density with
// every neutrino relativistic. In models with w = -1 and no radiation (the cosmological
// constant models) D = 2.5 Omega_m E(a) integral_0^a da' / (a' E(a'))^3; otherwise D
// solves D'' + (2 + d ln E / d ln a) D' = 1.5 Omega_m a^-3 / E^2 D in ln a, with radiation
// and massive neutrinos smooth.
//
// The series and the fits are made on first use. Every member is safe to call from
// several threads at once.
namespace fentra {

// One massive neutrino species of the background.
struct neutrino_term {
  double y = 0.0;       // m c^2 / (k_B T) today, T the species' own temperature
  double weight = 1.0;  // its density when relativistic, in massless species at (4/11)^(1/3) T_CMB
};

struct background_parameters {
  double omega_m = 0.3;       // cold dark matter and baryons today
  double omega_de = 0.7;
  double w0 = -1.0;
  double wa = 0.0;
  double omega_gamma = 0.0;   // photons today
  double n_ur = 3.046;        // massless neutrino species at (4/11)^(1/3) T_CMB
  std::vector<neutrino_term> massive;
  bool flat = false;          // Omega_k = 0 exactly, Omega_de as given
};

class background {
 public:
  explicit background(const background_parameters& parameters);
  ~background();
  background(const background&) = delete;
  background& operator=(const background&) = delete;

  // The background of these parameters, shared: the same object while a caller holds it
  // or while it is among the last few asked for (keyed on every parameter, bit for bit).
  // Safe under threads.
  static std::shared_ptr<const background> of(const background_parameters& parameters);
  // The cosmological constant model of (Omega_m, Omega_Lambda) without radiation: the
  // background of the cosmology class's precise forms.
  static std::shared_ptr<const background> of(double omega_m, double omega_lambda);

  // Photons and neutrinos today, in units of the critical density.
  static double radiation_today(const background_parameters& parameters);

  // Finite parameters and Omega_m > 0.
  bool supported() const { return supported_; }
  const background_parameters& parameters() const { return parameters_; }

  double omega_m() const { return parameters_.omega_m; }
  double omega_k() const { return omega_k_; }
  // Neutrinos today, in units of the critical density (massive ones included).
  double omega_nu() const { return omega_nu_today_; }
  // Photons plus every neutrino species counted as relativistic: early-time radiation.
  double omega_radiation_early() const { return radiation_early_; }
  // w = -1 and no radiation.
  bool cosmological_constant_only() const { return simple_; }

  // P(a) = a^3 E^2 and a dP/da.
  double cubic(double a) const {
    if (simple_) return constant_cubic(parameters_.omega_m, omega_k_, parameters_.omega_de, a);
    return general_cubic(a);
  }
  // P(a) of a cosmological constant model, from coefficients a loop holds in registers.
  static double constant_cubic(double omega_m, double omega_k, double omega_de, double a) {
    return omega_m + a * (omega_k + a * a * omega_de);
  }
  // cubic() at n scale factors at once, the same bits, in loops that vectorise.
  void cubic_each(const double* a, double* p, int n) const;
  double log_slope_of_cubic(double a) const;  // a P'(a)
  // The terms of P: the dark energy's, Omega_de a^3 rho_de(a) / rho_de(1), and the
  // neutrinos' per photon density, nu(a) (the neutrinos' term is Omega_gamma nu(a) / a).
  double dark_energy(double a) const;
  double neutrino_sum(double a) const;
  // rho_de(a) / rho_de(1), also where Omega_de = 0.
  double dark_energy_scale(double a) const;
  double expansion(double a) const { return std::sqrt(cubic(a) / (a * a * a)); }  // E(a)

  // The smallest scale factor reached going back from today: the bounce of a closed model,
  // or 0. Growth, age and the fitted inverses need a big bang.
  double earliest_scale_factor() const { return earliest_; }
  bool bounced() const { return earliest_ > 0.0; }
  // The largest scale factor reached going forward (recollapse), or infinity.
  double latest_scale_factor() const { return latest_; }

  // chi(u) / (1 - u) for sqrt(earliest) <= u <= 1.
  // (Reports, once per model, a fit that misses the promised accuracy.)
  const piecewise_polynomial& distance_mean() const;
  // The running integrals themselves, from their series (no fit: several times the cost
  // per element of the fits, and none of their set-up): chi and t at n values of
  // m = 1 - u, 0 <= m <= 1 - sqrt(earliest) (small m to their own relative precision),
  // and T at n values 0 <= u <= 1.
  void distance_integrated(const double* m, double* chi, int n) const;
  void lookback_integrated(const double* m, double* t, int n) const;
  void age_integrated(const double* u, double* t, int n) const;
  // Whether distance_integrated takes the closed form of the flat cosmological constant
  // models without radiation and Omega_Lambda >= 0 (flat_constant_distance.h) rather than
  // a series: such a model's distances then need no series and no fit.
  bool closed_form_distance() const { return closed_form_distance_; }
  // Their integrands in u: d chi / dm and dt / dm at m = 1 - u (the inverses' Newton slopes).
  double distance_integrand(double u) const;
  // The same at n points at once, the same bits (the samples of the series' panels, the
  // slopes of the Newton inverses).
  void distance_integrand_each(const double* u, double* out, int n) const;
  double lookback_integrand(double u) const;
  // chi at the earliest scale factor (z = infinity, or the bounce).
  double horizon() const;
  // (1 - u) / chi as a function of chi in [0, horizon()].
  const piecewise_polynomial& inverse() const;
  // t(u) / (1 - u) for sqrt(earliest) <= u <= 1.
  const piecewise_polynomial& lookback_mean() const;
  // T(u) sqrt(Omega_m u^2 + Omega_r) / u^4 for 0 <= u <= 1 (not for bounced() models);
  // age_today() is T(1).
  const piecewise_polynomial& age_ratio() const;
  double age_today() const;
  // The ages for u below this miss the promised accuracy (0: none does); report_age_beyond
  // says so, once per model, when such an age is asked for.
  double age_misses_below() const {
    age_ratio();
    return age_misses_below_;
  }
  void report_age_beyond() const;
  // E(u^2) u^4 / sqrt(Omega_m u^2 + Omega_r) for 0 <= u <= 1; for models other than the
  // cosmological constant ones (those compute E directly).
  const piecewise_polynomial& expansion_ratio() const;
  double radiation_scale(double u) const {  // sqrt(Omega_m u^2 + Omega_r)
    return std::sqrt(parameters_.omega_m * u * u + radiation_early_);
  }
  // E(u^2) u^k and 1 / (E(u^2) u^k) for 0 <= u <= 1, with k = expansion_power(): 4 with
  // radiation, 3 without, so that both stay finite and nonzero down to a = 0 and E and 1/E
  // take no square root or division beyond the placement's. Not for bounced() models
  // (E vanishes at the bounce).
  const piecewise_polynomial& scaled_expansion() const;
  const piecewise_polynomial& scaled_inverse_expansion() const;
  int expansion_power() const { return radiation_early_ > 0.0 ? 4 : 3; }

  // G(u) = D / (a + 2 a_eq / 3) for 0 <= u <= 1; not for bounced() models.
  const piecewise_polynomial& growth_over_a() const;
  double growth_over_a_today() const { return growth_over_a()(1.0); }
  double growth_scale(double a) const { return a + growth_offset_; }  // a + 2 a_eq / 3
  // f(u) = d ln D / d ln a for 0 <= u <= 1; for models other than the cosmological
  // constant ones (those take growth_rate()).
  const piecewise_polynomial& growth_rate_fit() const;
  // f from G = D / a at the scale factor a, in the cosmological constant models.
  double growth_rate(double a, double growth_over_a) const {
    return (2.5 * parameters_.omega_m / growth_over_a - 1.5 * parameters_.omega_m - omega_k_ * a) /
           cubic(a);
  }

  // ln D (D -> a + 2 a_eq / 3 early, as growth_scale) and f at ln a = x, from a solve of the
  // growth equation of its own, without fits (steps to the growth's error bound, not to the
  // fits' margin below it); x > 0, a blueshift below latest_scale_factor(), advances from
  // today. For models other than the cosmological constant ones.
  void growth_integrated(double x, double& log_growth, double& rate) const;
  // The same at n values of x at once, the same bits.
  void growth_integrated_each(const double* x, int n, double* log_growth, double* rate) const;
  double log_growth_today_integrated() const;

  // Blueshifts -1 < z < 0 with 1/(1 + z) below latest_scale_factor(), integrated per
  // element over ln a = -log1p(z), which keeps its precision as z -> 0: chi (negative),
  // the lookback time (negative), G and f.
  double distance_beyond_today(double z) const;
  double lookback_beyond_today(double z) const;
  double growth_over_a_beyond_today(double z) const;
  double growth_rate_beyond_today(double z) const;

 private:
  class growth_solution;

  std::string description() const;  // the parameters, for messages
  // Reports, once per model, a blueshift integral that missed its accuracy.
  std::function<void(double)> near_recollapse(const char* what) const;
  double general_cubic(double a) const;
  double age_integrand(double u) const;  // of T in u
  // The integrands at n points at once, the same bits (the samples of the series' panels).
  void lookback_integrand_each(const double* u, double* out, int n) const;
  void age_integrand_each(const double* u, double* out, int n) const;
  void general_cubic_block(const double* a, double* p, int n) const;  // n <= 32
  const chebyshev_panels& distance_series() const;
  const chebyshev_panels& lookback_series() const;
  const chebyshev_panels& age_series() const;
  void general_cubic_and_log_slope(double a, double& cubic, double& slope) const;
  // The same from a and ln a (the dark energy's term takes ln a; no logarithm taken here).
  void general_cubic_and_log_slope(double a, double log_a, double& cubic, double& slope) const;
  // a, P and a P' at n values x of ln a (the growth's collocation samples them so).
  void cubic_and_log_slope_of_log(const double* x, int n, double* a, double* cubic,
                                  double* slope) const;
  double dark_energy_of_log(double a, double log_a) const;
  void find_limits();
  void find_age_misses() const;
  void find_limits_numerically();
  const growth_solution& solution() const;
  const growth_collocation& summed_solution() const;  // that of growth_integrated
  void fit_growth_and_rate() const;  // not for cosmological constant models
  void growth_beyond_today(const growth_collocation& s, double x, double& log_growth,
                           double& rate) const;

  background_parameters parameters_;
  double omega_k_ = 0.0;
  double omega_nu_today_ = 0.0;
  double radiation_early_ = 0.0;
  double growth_offset_ = 0.0;
  bool simple_ = true;
  bool constant_dark_energy_ = true;  // w = -1
  bool supported_ = false;
  bool closed_form_distance_ = false;
  flat_constant_distance flat_distance_;
  double earliest_ = 0.0;
  double latest_ = 0.0;

  mutable std::once_flag distance_once_, distance_series_once_, lookback_series_once_,
      age_series_once_;
  mutable std::unique_ptr<const piecewise_polynomial> distance_mean_;
  mutable std::unique_ptr<const chebyshev_panels> distance_series_, lookback_series_,
      age_series_;
  mutable std::once_flag inverse_once_, lookback_once_, age_once_, expansion_once_,
      growth_once_, growth_fits_once_, solution_once_, scaled_expansion_once_,
      scaled_inverse_expansion_once_;
  mutable std::unique_ptr<piecewise_polynomial> inverse_, lookback_, age_, expansion_, growth_,
      growth_rate_, scaled_expansion_, scaled_inverse_expansion_;
  mutable double age_today_ = 0.0;
  mutable double age_misses_below_ = 0.0, age_error_beyond_ = 0.0;
  mutable std::atomic<bool> warned_age_{false};
  mutable std::shared_ptr<const growth_solution> solution_;
  mutable std::once_flag summed_solution_once_;
  mutable std::shared_ptr<const growth_collocation> summed_solution_;
  mutable std::atomic<bool> warned_near_recollapse_{false};
  mutable double distance_error_ = 0.0;
  mutable std::atomic<bool> warned_distance_{false};
};

}  // namespace fentra

#endif
