#ifndef FENTRA_COSMOLOGY_PRECISE_MODEL_H
#define FENTRA_COSMOLOGY_PRECISE_MODEL_H

#include <cmath>
#include <memory>

#include "cosmology/precise_piecewise.h"

// The background of a model (Omega_m, Omega_Lambda) for the precise forms, in Hubble
// lengths c/H0 and in the variable u = sqrt(a), in which the integrands stay smooth down
// to a = 0. With P(a) = a^3 E(a)^2 = Omega_m + Omega_k a + Omega_Lambda a^3:
//   comoving distance  chi(u) = integral_u^1 2 du' / sqrt(P(u'^2)),
//   growth factor      D(a) = 2.5 Omega_m E(a) integral_0^a da' / (a' E(a'))^3 = a G(u),
// with G -> 1 as a -> 0. Tables are fixed grids that depend only on the two parameters;
// scale factors beyond today (blueshifts) are integrated per element over ln a.
class precise_model {
 public:
  precise_model(double omega_matter, double omega_lambda);
  precise_model(const precise_model&) = delete;
  precise_model& operator=(const precise_model&) = delete;

  // The model of these parameters: the one the last call made when both are bitwise the
  // same, else a new one.
  static std::shared_ptr<const precise_model> of(double omega_matter, double omega_lambda);

  // Finite parameters and Omega_m > 0 (a big bang or a bounce behind us).
  bool supported() const { return supported_; }

  double omega_matter() const { return omega_matter_; }

  double cubic(double a) const { return omega_matter_ + a * (omega_k_ + a * a * omega_lambda_); }

  // The smallest scale factor the model reaches going back from today: the bounce of a
  // closed model, or 0. Growth needs a big bang: bounced() models have none.
  double earliest_scale_factor() const { return earliest_; }
  bool bounced() const { return earliest_ > 0.0; }
  // The largest scale factor reached going forward (recollapse), or infinity.
  double latest_scale_factor() const { return latest_; }

  // chi(u) / (1 - u) for sqrt(earliest) <= u <= 1.
  const piecewise_polynomial& distance_mean() const { return distance_mean_; }
  // chi at the earliest scale factor (z = infinity, or the bounce).
  double horizon() const { return horizon_; }
  // (1 - u) / chi as a function of chi in [0, horizon()].
  const piecewise_polynomial& inverse() const;
  // G(u) = D / a for 0 <= u <= 1; not for bounced() models.
  const piecewise_polynomial& growth_over_a() const;
  double growth_over_a_today() const { return growth_over_a()(1.0); }

  // Blueshifts -1 < z < 0 with 1/(1 + z) below latest_scale_factor(): chi (negative) and
  // G = D / a, integrated over ln a = -log1p(z), which keeps its precision as z -> 0.
  double distance_beyond_today(double z) const;
  double growth_over_a_beyond_today(double z) const;

  // f = d ln D / d ln a from G = D / a at the scale factor a.
  double growth_rate(double a, double growth_over_a) const {
    return (2.5 * omega_matter_ / growth_over_a - 1.5 * omega_matter_ - omega_k_ * a) / cubic(a);
  }

 private:
  void find_limits();

  double omega_matter_;
  double omega_lambda_;
  double omega_k_;
  bool supported_;
  double earliest_ = 0.0;
  double latest_ = 0.0;
  double horizon_ = 0.0;
  piecewise_polynomial distance_mean_;
  mutable std::unique_ptr<piecewise_polynomial> inverse_;
  mutable std::unique_ptr<piecewise_polynomial> growth_;
};

#endif
