#include "cosmology/quantities/kernels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

#include "cosmology/model/constants.h"
#include "cosmology/precise/arrays.h"
#include "cosmology/quantities/chunk_kernels.h"
#include "cosmology/quantities/interval_distance.h"
#include "cosmology/quantities/inverse_fits.h"
#include "cosmology/quantities/inverse_newton.h"

namespace fentra {
namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double kpc_per_mpc = 1000.0;
constexpr double parsecs_per_mpc = 1e6;
constexpr double modulus_of_10_pc = 5.0 * 1.0;  // 5 log10(10 pc / 1 pc)
// ln(d / pc) per magnitude of 5 log10(d / pc).
const double magnitude_to_log = std::log(10.0) / 5.0;

// Mpc or Mpc/h per Hubble length c/H0.
double length_factor(const model& m, units u) {
  return u == units::mpc ? hubble_length / m.parameters().h : hubble_length;
}

double time_factor(const model& m) { return hubble_time_gyr / m.parameters().h; }

// Whether a call of this method in m takes the series of the distances and times, and the
// growth equation's own solve (kernels.h): by the method and the model's class, never by
// the call's redshifts.
bool series_of_distances(const model& m, evaluation_method method) {
  return method == evaluation_method::integrated ||
         (method == evaluation_method::automatic && m.omega_gamma() > 0.0);
}
// The line-of-sight distance the same way, except that automatic takes the closed form of
// the flat cosmological constant models without radiation too (no series, no fit).
bool integrated_line_of_sight(const model& m, evaluation_method method) {
  return series_of_distances(m, method) ||
         (method == evaluation_method::automatic && m.shape().closed_form_distance());
}
bool solve_of_growth(evaluation_method method) { return method != evaluation_method::fitted; }
// Whether redshift_at searches the series (inverse_newton.h) rather than making the inverse
// fits: in every class, the search costs a new model far less than the fits.
bool newton_search(evaluation_method method) { return method != evaluation_method::fitted; }

// The line-of-sight distance chi and S_k(chi) of one chunk, in Hubble lengths, each
// computed on first use, so that every quantity of the chunk formed from them shares them.
// A chunk of one quantity keeps them in that quantity's output instead (`place`), which
// its own loop then scales in place: nothing else reads them, and on long inputs that
// spares a pass over memory of its own.
class chunk_distances {
 public:
  // rows: the chunk's redshifts before its padding (chunk::line_of_sight_integrated).
  chunk_distances(const model& m, const double* z, int rows, bool alone,
                  evaluation_method method)
      : m_(m), z_(z), rows_(rows), alone_(alone), integrated_(integrated_line_of_sight(m, method)) {}
  chunk_distances(const chunk_distances&) = delete;
  chunk_distances& operator=(const chunk_distances&) = delete;

  const double* line_of_sight(double* place = nullptr) {
    if (alone_ && place != nullptr) {
      chi_of(place);
      return place;
    }
    if (!chi_known_) chi_of(chi_);
    chi_known_ = true;
    return chi_;
  }

  // S_k(chi): chi itself in the flat form.
  const double* transverse(double* place = nullptr) {
    if (m_.form() == transverse_form::flat) return line_of_sight(place);
    if (alone_ && place != nullptr) {
      chi_of(place);
      chunk::transverse(m_.form(), m_.omega_k(), place);
      return place;
    }
    if (!transverse_known_) {
      const double* chi = line_of_sight();
      std::copy(chi, chi + precise_chunk, transverse_);
      chunk::transverse(m_.form(), m_.omega_k(), transverse_);
    }
    transverse_known_ = true;
    return transverse_;
  }

 private:
  void chi_of(double* chi) const {
    if (integrated_)
      chunk::line_of_sight_integrated(m_.shape(), z_, chi, rows_);
    else
      chunk::line_of_sight(m_.shape(), z_, chi);
  }

  const model& m_;
  const double* z_;
  int rows_;
  bool alone_;
  bool integrated_;
  bool chi_known_ = false;
  bool transverse_known_ = false;
  double chi_[precise_chunk];
  double transverse_[precise_chunk];
};

// One chunk of the quantity, in its unit; the distances d are those of the chunk z.
void evaluate_chunk(const model& m, quantity which, units length_units,
                    growth_normalisation normalisation, evaluation_method method,
                    const double* z, int rows, chunk_distances& d, double* out) {
  const bool integrated = series_of_distances(m, method);
  const bool solved = solve_of_growth(method);
  const background& b = m.shape();
  const double length = length_factor(m, length_units);
  switch (which) {
    case quantity::comoving: {
      const double* chi = d.line_of_sight(out);
      for (int i = 0; i < precise_chunk; ++i) out[i] = chi[i] * length;
      return;
    }
    case quantity::comoving_over_1pz: {
      const double* chi = d.line_of_sight(out);
      for (int i = 0; i < precise_chunk; ++i) out[i] = length * chi[i] / (1.0 + z[i]);
      return;
    }
    case quantity::transverse_comoving: {
      const double* s = d.transverse(out);
      for (int i = 0; i < precise_chunk; ++i) out[i] = s[i] * length;
      return;
    }
    case quantity::angular_diameter: {
      const double* s = d.transverse(out);
      for (int i = 0; i < precise_chunk; ++i) out[i] = length * s[i] / (1.0 + z[i]);
      return;
    }
    case quantity::luminosity: {
      const double* s = d.transverse(out);
      for (int i = 0; i < precise_chunk; ++i) out[i] = length * s[i] * (1.0 + z[i]);
      return;
    }
    case quantity::distance_modulus: {
      // 5 log10(d_L / 10 pc) from the luminosity distance in Hubble lengths, the unit change
      // folded into one offset.
      const double magnitudes_per_log = 1.0 / magnitude_to_log;
      const double offset =
          std::log(length_factor(m, units::mpc) * parsecs_per_mpc) * magnitudes_per_log -
          modulus_of_10_pc;
      // |D_L|: blueshifts (-1 < z < 0) have negative distances, and their modulus is that
      // of the distance itself.
      const double* s = d.transverse(out);
      for (int i = 0; i < precise_chunk; ++i) out[i] = std::fabs(s[i] * (1.0 + z[i]));
      chunk::natural_log(out, rows);  // a short chunk's padding is read by no caller
      for (int i = 0; i < precise_chunk; ++i) out[i] = out[i] * magnitudes_per_log + offset;
      return;
    }
    case quantity::lookback_time: {
      if (integrated)
        chunk::lookback_integrated(b, z, out, rows);
      else
        chunk::lookback(b, z, out);
      const double gyr = time_factor(m);
      for (int i = 0; i < precise_chunk; ++i) out[i] *= gyr;
      return;
    }
    case quantity::age: {
      if (integrated)
        chunk::age_integrated(b, z, out);
      else
        chunk::age(b, z, out);
      const double gyr = time_factor(m);
      for (int i = 0; i < precise_chunk; ++i) out[i] *= gyr;
      return;
    }
    case quantity::comoving_volume: {
      chunk::volume(m.form(), m.omega_k(), d.line_of_sight(), out);
      const double cube = length * length * length;
      for (int i = 0; i < precise_chunk; ++i) out[i] *= cube;
      return;
    }
    case quantity::differential_comoving_volume: {
      chunk::differential_volume(b, m.form(), m.omega_k(), z, out);
      const double cube = length * length * length;
      for (int i = 0; i < precise_chunk; ++i) out[i] *= cube;
      return;
    }
    case quantity::kpc_proper_per_arcmin:
    case quantity::kpc_comoving_per_arcmin: {
      const bool proper = which == quantity::kpc_proper_per_arcmin;
      const double kpc = kpc_per_mpc * length * radians_per_arcmin;
      const double* s = d.transverse(out);
      for (int i = 0; i < precise_chunk; ++i)
        out[i] = proper ? kpc * s[i] / (1.0 + z[i]) : kpc * s[i];
      return;
    }
    case quantity::hubble:
      chunk::expansion(b, z, out);
      for (int i = 0; i < precise_chunk; ++i) out[i] *= 100.0;
      return;
    case quantity::growth: {
      if (solved && !b.cosmological_constant_only()) {
        chunk::growth_a_integrated(b, z, out);
        if (normalisation == growth_normalisation::today) {
          const double today = std::exp(b.log_growth_today_integrated());
          for (int i = 0; i < precise_chunk; ++i) out[i] /= today;
        }
        return;
      }
      double a[precise_chunk];
      chunk::growth_a(b, z, out, a);
      if (normalisation == growth_normalisation::today) {
        const double today =
            b.cosmological_constant_only() ? b.growth_over_a_today()
                                           : b.growth_scale(1.0) * b.growth_over_a_today();
        for (int i = 0; i < precise_chunk; ++i) out[i] /= today;
      }
      return;
    }
    case quantity::growth_rate:
      if (solved)
        chunk::growth_rate_integrated(b, z, out);
      else
        chunk::growth_rate(b, z, out);
      return;
  }
}

}  // namespace

void evaluate(const model& m, quantity which, const double* z, double* out, std::size_t n,
              units length_units, growth_normalisation normalisation,
              evaluation_method method) {
  evaluate_several(m, &which, 1, z, &out, n, length_units, normalisation, method);
}

// Chunk by chunk as convert_in_chunks (cosmology/precise/chunks.h), with one chunk of
// distances for all the quantities: a whole chunk is read where it lies unless an output
// is the input, any other chunk (the last, shorter one, or one an output overwrites) from
// a zero-padded copy; a whole chunk's results go straight to the outputs, the last one's
// through a buffer.
void evaluate_several(const model& m, const quantity* which, std::size_t count, const double* z,
                      double* const* out, std::size_t n, units length_units,
                      growth_normalisation normalisation, evaluation_method method) {
  constexpr std::size_t whole = precise_chunk;
  bool read_in_place = true;
  for (std::size_t k = 0; k < count; ++k)
    read_in_place = read_in_place && !precise_chunks_detail::overlap(z, out[k], n);
  double copy[precise_chunk];
  double last[precise_chunk];
  for (std::size_t first = 0; first < n; first += whole) {
    const std::size_t rows = std::min(whole, n - first);
    const double* zs = z + first;
    if (rows < whole || !read_in_place) {
      std::fill(std::copy(zs, zs + rows, copy), copy + precise_chunk, 0.0);
      zs = copy;
    }
    const int filled = static_cast<int>(rows);
    chunk_distances distances(m, zs, filled, count == 1, method);
    for (std::size_t k = 0; k < count; ++k) {
      if (rows == whole) {
        evaluate_chunk(m, which[k], length_units, normalisation, method, zs, filled, distances,
                       out[k] + first);
      } else {
        evaluate_chunk(m, which[k], length_units, normalisation, method, zs, filled, distances,
                       last);
        std::copy(last, last + rows, out[k] + first);
      }
    }
  }
}

void angular_diameter_between(const model& m, const double* z1, const double* z2, double* out,
                              std::size_t n, units length_units) {
  const double length = length_factor(m, length_units);
  double first[precise_chunk], second[precise_chunk], near[precise_chunk], far[precise_chunk];
  for (std::size_t start = 0; start < n; start += precise_chunk) {
    const std::size_t count = std::min<std::size_t>(precise_chunk, n - start);
    // Whole chunks are read in place; the last, short one through zero-padded copies.
    const double* zs1 = z1 + start;
    const double* zs2 = z2 + start;
    if (count < static_cast<std::size_t>(precise_chunk)) {
      std::fill(std::copy(zs1, zs1 + count, first), first + precise_chunk, 0.0);
      std::fill(std::copy(zs2, zs2 + count, second), second + precise_chunk, 0.0);
      zs1 = first;
      zs2 = second;
    }
    chunk::line_of_sight(m.shape(), zs1, near);
    chunk::line_of_sight(m.shape(), zs2, far);
    // Short intervals, where the difference would cancel the fits' digits, are integrated
    // over themselves instead.
    int is_short[precise_chunk];
    int shorts = 0;
    for (int i = 0; i < precise_chunk; ++i) {
      const double larger = std::max(std::fabs(far[i]), std::fabs(near[i]));
      far[i] -= near[i];
      is_short[i] = (zs2[i] > zs1[i]) & (std::fabs(far[i]) < short_interval_fraction * larger);
      shorts += is_short[i];
    }
    if (shorts > 0)
      for (int i = 0; i < precise_chunk; ++i)
        if (is_short[i]) far[i] = distance_between(m.shape(), zs1[i], zs2[i]);
    chunk::transverse(m.form(), m.omega_k(), far);
    // Over the whole chunk in local memory, a loop that vectorises; then, all reads of the
    // chunk's inputs done, to out, which may be z1 or z2.
    for (int i = 0; i < precise_chunk; ++i)
      far[i] = zs2[i] >= zs1[i] ? length * far[i] / (1.0 + zs2[i]) : nan_value;
    std::copy(far, far + count, out + start);
  }
}

void redshift_at(const model& m, quantity which, const double* values, double* z,
                 std::size_t n, units length_units, evaluation_method method) {
  if (!describe(which).invertible)
    throw std::invalid_argument(std::string("redshift_at: ") + describe(which).name +
                                " has no inverse (comoving, luminosity, distance_modulus, "
                                "lookback_time, comoving_volume have)");
  const quantity inverted = which == quantity::distance_modulus ? quantity::luminosity : which;
  // The search is made (its table) only where it serves.
  std::unique_ptr<newton_inverse> search;
  if (newton_search(method)) {
    search.reset(new newton_inverse(m, inverted));
  } else if (inverted == quantity::luminosity && m.form() == transverse_form::sine) {
    // The fits follow an increasing luminosity distance only: a closed model's that turns
    // takes the search, which ends at its maximum.
    search.reset(new newton_inverse(m, inverted));
    if (!search->peaked()) search.reset();
  }
  const double length = length_factor(m, length_units);
  double scale = 1.0;  // value units per Hubble unit
  switch (which) {
    case quantity::lookback_time: scale = time_factor(m); break;
    case quantity::comoving_volume: scale = length * length * length; break;
    case quantity::distance_modulus: scale = length_factor(m, units::mpc); break;
    default: scale = length; break;
  }
  // The luminosity distance in Hubble lengths at a distance modulus mu:
  // exp(magnitude_to_log mu + log_offset), the unit change folded into the exponent.
  const double log_offset =
      magnitude_to_log * modulus_of_10_pc - std::log(parsecs_per_mpc * scale);
  precise_arrays_detail::convert_all(values, z, n, true, [&](const double* in, double* out) {
    double x[precise_chunk];
    if (which == quantity::distance_modulus) {
      for (int i = 0; i < precise_chunk; ++i) x[i] = magnitude_to_log * in[i] + log_offset;
      chunk::natural_exp(x);
    } else {
      for (int i = 0; i < precise_chunk; ++i) x[i] = in[i] / scale;
    }
    if (search)
      search->redshifts(x, out);
    else
      inverse_fits::of(m).redshifts(inverted, x, out);
  });
}

}  // namespace fentra
