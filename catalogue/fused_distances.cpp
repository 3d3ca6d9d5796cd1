#include "catalogue/fused_distances.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "cosmology/model/constants.h"
#include "cosmology/precise/arrays.h"
#include "cosmology/quantities/chunk_kernels.h"
#include "cosmology/quantities/kernels.h"

namespace {

// Redshifts the probe compares: today, the low and high ends of a survey, blueshifts,
// and rows the kernels give NaN for.
std::vector<double> probe_redshifts() {
  std::vector<double> z = {0.0, 1e-9, 1e-3, -0.3, -0.999, NAN, INFINITY, -1.0, -2.0, 1e4};
  for (int i = 0; i < 500; ++i) z.push_back(0.02 * i + 0.001 * (i % 7));
  return z;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

constexpr quantity fused_quantities[] = {quantity::comoving, quantity::comoving_over_1pz,
                                         quantity::transverse_comoving,
                                         quantity::angular_diameter, quantity::luminosity};

}  // namespace

fused_distances::fused_distances(const fentra::model& model, fentra::units length_units)
    : model_(model), length_units_(length_units) {
  // As the kernels take it: c/H0 in Mpc/h, divided by h for Mpc.
  length_ = length_units == fentra::units::mpc ? fentra::hubble_length / model.parameters().h
                                               : fentra::hubble_length;
  available_ = agrees_with_kernels();
}

bool fused_distances::fuses(quantity q) {
  for (quantity f : fused_quantities)
    if (q == f) return true;
  return false;
}

bool fused_distances::transverse(quantity q) {
  return q == quantity::transverse_comoving || q == quantity::angular_diameter ||
         q == quantity::luminosity;
}

void fused_distances::line_of_sight(const double* z, double* chi, std::size_t n) const {
  precise_arrays_detail::convert_all(z, chi, n, true, [this](const double* zs, double* out) {
    fentra::chunk::line_of_sight(model_.shape(), zs, out);
  });
}

void fused_distances::transverse_of(const double* chi, double* s, std::size_t n) const {
  if (!curved()) {
    if (s != chi) std::memcpy(s, chi, n * sizeof(double));
    return;
  }
  precise_arrays_detail::convert_all(chi, s, n, true, [this](const double* in, double* out) {
    std::memcpy(out, in, precise_chunk * sizeof(double));
    fentra::chunk::transverse(model_.form(), model_.omega_k(), out);
  });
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

// Vectorised at the processor's width, as the core's own forms are.
__attribute__((target_clones("avx512f", "avx2", "default")))
void fused_distances::distance(quantity q, const double* z_in, const double* d_in,
                               double* out_in, std::size_t n) const {
  const double* __restrict z = z_in;
  const double* __restrict d = d_in;
  double* __restrict out = out_in;
  const double length = length_;
  switch (q) {
    case quantity::comoving:
    case quantity::transverse_comoving:
      for_rows(n, [&](std::size_t i) { out[i] = d[i] * length; });
      return;
    case quantity::comoving_over_1pz:
    case quantity::angular_diameter:
      for_rows(n, [&](std::size_t i) { out[i] = length * d[i] / (1.0 + z[i]); });
      return;
    case quantity::luminosity:
      for_rows(n, [&](std::size_t i) { out[i] = length * d[i] * (1.0 + z[i]); });
      return;
    default:
      return;
  }
}

bool fused_distances::agrees_with_kernels() const {
  const std::vector<double> z = probe_redshifts();
  std::vector<double> chi(z.size()), s(z.size()), fused(z.size()), alone(z.size());
  line_of_sight(z.data(), chi.data(), z.size());
  transverse_of(chi.data(), s.data(), z.size());
  for (quantity q : fused_quantities) {
    distance(q, z.data(), transverse(q) ? s.data() : chi.data(), fused.data(), z.size());
    fentra::evaluate(model_, q, z.data(), alone.data(), z.size(), length_units_);
    if (!same_bits(fused, alone)) return false;
  }
  return true;
}
