/*
 * Keeps one constant table with a row per quantity and answers lookups from it by position or by
 * name. Callers that list quantities walk the pointer and count together, describe goes from
 * enumerator to row, and quantity_named goes from spelling back to enumerator. Nothing here
 * changes after compilation, so no call has to come before another.
 */
#include "cosmology/quantities/quantity.h"

#include <stdexcept>

namespace fentra {
namespace {

// Rows must stay in enum order, because describe uses the enumerator's value as the index: age is
// 7 and must be the eighth row. A row out of place would give another quantity's name, units and
// invertible flag.
constexpr quantity_description table[] = {
    {quantity::comoving, "comoving", "Mpc", "Mpc/h", "line-of-sight comoving distance", true},
    {quantity::comoving_over_1pz, "comoving_over_1pz", "Mpc", "Mpc/h",
     "line-of-sight comoving distance / (1 + z)", false},
    {quantity::transverse_comoving, "transverse_comoving", "Mpc", "Mpc/h",
     "transverse comoving distance", false},
    {quantity::angular_diameter, "angular_diameter", "Mpc", "Mpc/h",
     "angular diameter distance", false},
    {quantity::luminosity, "luminosity", "Mpc", "Mpc/h", "luminosity distance", true},
    {quantity::distance_modulus, "distance_modulus", "mag", "mag",
     "5 log10(luminosity distance / 10 pc), h applied", true},
    {quantity::lookback_time, "lookback_time", "Gyr", "Gyr", "lookback time, h applied", true},
    {quantity::age, "age", "Gyr", "Gyr", "age of the universe at z, h applied", false},
    {quantity::comoving_volume, "comoving_volume", "Mpc^3", "(Mpc/h)^3",
     "comoving volume out to z, whole sky", true},
    {quantity::differential_comoving_volume, "differential_comoving_volume", "Mpc^3/sr",
     "(Mpc/h)^3/sr", "comoving volume per steradian per unit redshift", false},
    {quantity::kpc_proper_per_arcmin, "kpc_proper_per_arcmin", "kpc/arcmin", "kpc/h/arcmin",
     "proper transverse length of one arcminute", false},
    {quantity::kpc_comoving_per_arcmin, "kpc_comoving_per_arcmin", "kpc/arcmin",
     "kpc/h/arcmin", "comoving transverse length of one arcminute", false},
    {quantity::hubble, "hubble", "h km/s/Mpc", "h km/s/Mpc", "100 E(z) = H(z) / h", false},
    {quantity::growth, "growth", "1", "1", "linear growth factor D", false},
    {quantity::growth_rate, "growth_rate", "1", "1", "growth rate f = d ln D / d ln a", false},
};

}  // namespace

const quantity_description* quantity_table() { return table; }
// Taken from the array itself, so an added row is counted without an edit here.
std::size_t quantity_count() { return sizeof table / sizeof table[0]; }

const quantity_description& describe(quantity which) {
  // The index is not checked, so which must be one of the declared enumerators.
  return table[static_cast<std::size_t>(which)];
}

// The match is exact and case-sensitive, so "Age" or an empty string throws.
quantity quantity_named(const std::string& name) {
  std::string known;
  for (const quantity_description& d : table) {
    if (name == d.name) return d.which;
    // Names passed over are gathered as the search goes, so the list is complete only when nothing
    // matched.
    known += (known.empty() ? "" : ", ") + std::string(d.name);
  }
  throw std::invalid_argument("quantity \"" + name + "\": must be one of " + known);
}

}  // namespace fentra
