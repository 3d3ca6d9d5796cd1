#include "catalogue/fused_distances.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "cosmology/precise_arrays.h"
#include "cosmology/precise_constants.h"
#include "cosmology/precise_model.h"

namespace {

// Redshifts the probe compares: today, the low and high ends of a survey, blueshifts,
// and rows the library gives NaN for.
std::vector<double> probe_redshifts() {
  std::vector<double> z = {0.0, 1e-9, 1e-3, -0.3, -0.999, NAN, INFINITY, -1.0, -2.0, 1e4};
  for (int i = 0; i < 500; ++i) z.push_back(0.02 * i + 0.001 * (i % 7));
  return z;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

}  // namespace

fused_distances::fused_distances(const cosmology& model, bool h_units)
    : model_(model), unit_length_model_(model), h_units_(h_units) {
  factor_ = precise_hubble_length * (h_units ? 1.0 : 1.0 / model.h);
  const double omega_k = (1.0 - model.omega_matter) - model.omega_lambda;
  curvature_ = std::sqrt(std::fabs(omega_k));
  if (omega_k != 0.0 && model.curvature_sign == 1) form_ = form::sine;
  if (omega_k != 0.0 && model.curvature_sign == -1) form_ = form::hyperbolic_sine;
  // Distances in Mpc are Hubble lengths times c/100 / h: with h = c/100 the factor is
  // exactly one, and the comoving distance in Mpc is chi itself.
  unit_length_model_.h = precise_hubble_length;
  const bool unit_factor = precise_hubble_length * (1.0 / precise_hubble_length) == 1.0;
  const bool known_sign = model.curvature_sign >= -1 && model.curvature_sign <= 1;
  // A model the precise forms refuse is left to them, so that they report it as usual.
  const bool supported = precise_model::of(model.omega_matter, model.omega_lambda)->supported();
  available_ = unit_factor && known_sign && supported && agrees_with_library();
}

void fused_distances::line_of_sight(const double* z, double* chi, std::size_t n) const {
  precise_distances(unit_length_model_, z, chi, n, 0, 0);
}

namespace {

// Rows per pass of the forms' loops: a trip count the compiler knows lets them vectorise
// under its cheapest cost model; the last rows of a call take the same operations one by
// one, which gives the same bits.
constexpr std::size_t form_chunk = 256;

// out[i] = op(i) for i in [0, n), in chunks of form_chunk.
template <class Op>
inline void for_rows(std::size_t n, Op op) {
  std::size_t first = 0;
  for (; first + form_chunk <= n; first += form_chunk)
    for (std::size_t i = 0; i < form_chunk; ++i) op(first + i);
  for (std::size_t i = first; i < n; ++i) op(i);
}

}  // namespace

// Vectorised at the processor's width, as the library's own forms are.
__attribute__((target_clones("avx512f", "avx2", "default")))
void fused_distances::distance(int distance_type, const double* z_in, const double* chi_in,
                               double* out_in, std::size_t n) const {
  const double* __restrict z = z_in;
  const double* __restrict chi = chi_in;
  double* __restrict out = out_in;
  const double f = factor_;
  const double k = curvature_;
  const bool transverse = distance_type >= 2;
  if (distance_type == 0) {
    for_rows(n, [&](std::size_t i) { out[i] = f * chi[i]; });
    return;
  }
  if (!transverse || form_ == form::flat) {
    if (distance_type == 3)
      for_rows(n, [&](std::size_t i) { out[i] = f * chi[i] * (1.0 + z[i]); });
    else
      for_rows(n, [&](std::size_t i) { out[i] = f * chi[i] / (1.0 + z[i]); });
    return;
  }
  for (std::size_t i = 0; i < n; ++i)
    out[i] = form_ == form::sine ? std::sin(k * chi[i]) / k : std::sinh(k * chi[i]) / k;
  if (distance_type == 3)
    for_rows(n, [&](std::size_t i) { out[i] = f * out[i] * (1.0 + z[i]); });
  else
    for_rows(n, [&](std::size_t i) { out[i] = f * out[i] / (1.0 + z[i]); });
}

bool fused_distances::agrees_with_library() const {
  const std::vector<double> z = probe_redshifts();
  std::vector<double> chi(z.size()), fused(z.size()), alone(z.size());
  line_of_sight(z.data(), chi.data(), z.size());
  for (int type = 0; type <= 3; ++type) {
    distance(type, z.data(), chi.data(), fused.data(), z.size());
    precise_distances(model_, z.data(), alone.data(), z.size(), type, h_units_ ? 1 : 0);
    if (!same_bits(fused, alone)) return false;
  }
  return true;
}
