#ifndef FENTRA_MOCK_CATALOGUE_LIGHT_CONE_H
#define FENTRA_MOCK_CATALOGUE_LIGHT_CONE_H

#include <cstdint>
#include <vector>

// Redshifts of a mock light cone: a survey-like n(z) proportional to z^2 exp(-(z/z0)^1.5)
// with z0 = 0.6 (peak near z = 0.75), cut at z = 3, and about two rows in a million made
// invalid (NaN, +inf, -inf, -1 and -1.5 in turn). Row i depends only on the seed and i, so
// a catalogue is the same whatever the rank count that writes it.
class light_cone {
 public:
  static constexpr double highest_redshift = 3.0;

  explicit light_cone(std::uint64_t seed);

  double redshift_of(std::int64_t row) const;

 private:
  std::uint64_t seed_;
  std::vector<double> inverse_cdf_;  // z at equally spaced cumulative fractions
};

#endif
