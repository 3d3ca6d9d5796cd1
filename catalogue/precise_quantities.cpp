#include "catalogue/quantities.h"

#include "cosmology/precise_arrays.h"

// The precise forms: fixed grids that depend only on the parameters, so every row's value
// depends only on its own redshift, and a block converts straight from its memory.
bool quantity_converter::converts_rows(quantity q) const {
  return options_.method == conversion_method::precise && q != quantity::hubble;
}

// The attribute forms' values, bit for bit, without an attribute.
void quantity_converter::convert_rows(quantity q, const double* redshifts, std::size_t count,
                                      double* out) const {
  const int h_units = options_.h_units ? 1 : 0;
  const int normalisation = options_.normalisation == growth_normalisation::today ? 1 : 0;
  if (is_distance(q))
    precise_distances(model_, redshifts, out, count, distance_type_of(q), h_units);
  else if (q == quantity::growth_rate)
    precise_growth_rates(model_, redshifts, out, count);
  else
    precise_growth(model_, redshifts, out, count, normalisation);
}
