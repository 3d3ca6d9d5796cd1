// Several quantities of the typed model in one pass (evaluate_several) against each
// quantity alone (evaluate): the very same bits for every model of the table, every set of
// quantities (in either order, with repeats), both units and normalisations, redshifts the
// model does and does not reach, every length around the chunk, and an output that is the
// input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "cosmology/model/model.h"
#include "cosmology/precise/chunks.h"
#include "cosmology/quantities/kernels.h"
#include "tests/support/bits.h"

namespace {

using fentra::quantity;
using fentra::units;
using fentra::growth_normalisation;

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

struct model_case {
  const char* name;
  fentra::model (*make)();
};

fentra::model_parameters base(double omega_m, double omega_de) {
  fentra::model_parameters p;
  p.omega_m = omega_m;
  p.omega_de = omega_de;
  return p;
}

const model_case models[] = {
    {"flat lcdm", [] { return fentra::model::flat(base(0.3, 0.7)); }},
    {"closed", [] { return fentra::model(base(0.3, 0.9)); }},
    {"open", [] { return fentra::model(base(0.25, 0.5)); }},
    {"w0wa open",
     [] {
       fentra::model_parameters p = base(0.3, 0.6);
       p.w0 = -0.75;
       p.wa = -0.8;
       return fentra::model(p);
     }},
    {"massive neutrinos closed",
     [] {
       fentra::model_parameters p = base(0.31, 0.75);
       p.w0 = -0.9;
       p.wa = 0.3;
       p.t_cmb = 2.7255;
       p.m_nu = {{0.05, 0.07, 0.1}};
       return fentra::model(p);
     }},
    {"planck18", [] { return fentra::model::planck18(); }},
};

std::vector<quantity> every_quantity() {
  std::vector<quantity> all;
  for (std::size_t q = 0; q < fentra::quantity_count(); ++q) all.push_back(quantity(q));
  return all;
}

std::vector<quantity> reversed(std::vector<quantity> q) { return {q.rbegin(), q.rend()}; }

struct subset_case {
  const char* name;
  std::vector<quantity> which;
};

// Those formed from S_k(chi) before those formed from chi, and the other way round, so
// that a step that spoilt the shared distance for a later quantity shows.
const subset_case subsets[] = {
    {"every quantity", every_quantity()},
    {"every quantity, reversed", reversed(every_quantity())},
    {"distances only",
     {quantity::comoving, quantity::comoving_over_1pz, quantity::transverse_comoving,
      quantity::angular_diameter, quantity::luminosity}},
    {"across before along",
     {quantity::distance_modulus, quantity::kpc_proper_per_arcmin, quantity::comoving_volume,
      quantity::comoving, quantity::kpc_comoving_per_arcmin, quantity::comoving_over_1pz}},
    {"repeats and others between",
     {quantity::luminosity, quantity::growth, quantity::luminosity, quantity::hubble,
      quantity::comoving, quantity::comoving}},
    {"one", {quantity::angular_diameter}},
};

// Today, tiny and subnormal redshifts, blueshifts reached and not, the invalid ones, and
// far redshifts, then a spread over a survey's range.
std::vector<double> redshifts(std::size_t n) {
  const double special[] = {0.0,   -0.0,  1e-300,   5e-324,    1e-12,  1e-6, -1e-9,
                            -0.3,  -0.99, -0.99999, -1.0,      -2.0,   nan_value, infinity,
                            -infinity, 1100.0, 1e4, 1e8, 1e300};
  std::vector<double> z(n);
  for (std::size_t i = 0; i < n; ++i) z[i] = 6.0 * (i + 0.5) / static_cast<double>(n);
  const std::size_t specials = sizeof special / sizeof special[0];
  // Spread over every chunk, the last included.
  for (std::size_t k = 0; k < specials && k < n; ++k) z[(k * 97 + n / 3) % n] = special[k];
  if (n > 0) z[n - 1] = nan_value;
  return z;
}

struct setting {
  units length_units;
  growth_normalisation normalisation;
};
const setting settings[] = {{units::mpc, growth_normalisation::today},
                            {units::mpc_over_h, growth_normalisation::a}};

// Lengths around the chunk: none, one, a chunk but one, exactly one, one more, several
// and a part.
const std::size_t lengths[] = {0,
                               1,
                               precise_chunk - 1,
                               precise_chunk,
                               precise_chunk + 1,
                               3 * precise_chunk + 77};

std::size_t differing(const std::vector<double>& a, const std::vector<double>& b) {
  std::size_t count = a.size() == b.size() ? 0 : a.size() + b.size();
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    count += !fentra_test::identical_bits(a[i], b[i]);
  return count;
}

// Each quantity of `which` alone.
std::vector<std::vector<double>> alone(const fentra::model& m, const std::vector<quantity>& which,
                                       const std::vector<double>& z, setting s) {
  std::vector<std::vector<double>> out;
  for (quantity q : which) {
    out.emplace_back(z.size());
    fentra::evaluate(m, q, z.data(), out.back().data(), z.size(), s.length_units,
                     s.normalisation);
  }
  return out;
}

// Every set of quantities together; with `in_place`, the first output is the input.
void expect_the_bits_alone(bool in_place) {
  for (const model_case& c : models) {
    SCOPED_TRACE(c.name);
    const fentra::model m = c.make();
    for (const subset_case& subset : subsets) {
      SCOPED_TRACE(subset.name);
      for (const setting& s : settings) {
        SCOPED_TRACE(s.length_units == units::mpc ? "Mpc" : "Mpc/h");
        for (std::size_t n : lengths) {
          SCOPED_TRACE("n = " + std::to_string(n));
          const std::vector<double> z = redshifts(n);
          const std::vector<std::vector<double>> expected = alone(m, subset.which, z, s);
          std::vector<std::vector<double>> together(subset.which.size(),
                                                    std::vector<double>(n, -7.0));
          if (in_place) together[0] = z;
          std::vector<double*> out;
          for (std::vector<double>& v : together) out.push_back(v.data());
          fentra::evaluate_several(m, subset.which.data(), subset.which.size(),
                                   in_place ? together[0].data() : z.data(), out.data(), n,
                                   s.length_units, s.normalisation);
          for (std::size_t k = 0; k < subset.which.size(); ++k)
            EXPECT_EQ(differing(together[k], expected[k]), 0u)
                << "output " << k << ": " << fentra::describe(subset.which[k]).name;
        }
      }
    }
  }
}

TEST(ModelSeveral, EveryOutputHasTheBitsOfItsQuantityAlone) { expect_the_bits_alone(false); }

TEST(ModelSeveral, AnOutputMayBeTheInput) { expect_the_bits_alone(true); }

}  // namespace
