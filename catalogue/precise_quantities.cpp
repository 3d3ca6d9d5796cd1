#include "catalogue/quantities.h"

// The precise forms: fixed grids that depend only on the parameters, so every row's value
// depends only on its own redshift.
Attribute quantity_converter::precise(quantity q, Attribute& block) {
  const int h_units = options_.h_units ? 1 : 0;
  if (is_distance(q)) {
    std::unique_ptr<Attribute> result(
        model_.redshift_to_distance_precise(block, distance_type_of(q), h_units));
    return std::move(*result);
  }
  if (q == quantity::growth_rate) return model_.redshift_to_growth_rate(block);
  const int normalisation = options_.normalisation == growth_normalisation::today ? 1 : 0;
  return model_.redshift_to_growth_precise(block, normalisation);
}
