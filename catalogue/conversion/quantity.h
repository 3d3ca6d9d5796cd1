#ifndef FENTRA_CATALOGUE_CONVERSION_QUANTITY_H
#define FENTRA_CATALOGUE_CONVERSION_QUANTITY_H

#include <string>

#include "cosmology/quantities/quantity.h"

// The quantities the tool derives from a redshift are the typed model's (the one table in
// cosmology/quantities/quantity.h); each becomes one output dataset named as the quantity.
using quantity = fentra::quantity;

inline std::string name_of(quantity q) { return fentra::describe(q).name; }

// The `units` attribute of a quantity's dataset, from the table.
inline std::string units_of(quantity q, fentra::units length_units) {
  const fentra::quantity_description& d = fentra::describe(q);
  return length_units == fentra::units::mpc ? d.unit : d.unit_over_h;
}

// A distance quantity's distance_type in the cosmology class's numbering (its table
// forms), or -1.
inline int distance_type_of(quantity q) {
  switch (q) {
    case quantity::comoving: return 0;
    case quantity::comoving_over_1pz: return 1;
    case quantity::angular_diameter: return 2;
    case quantity::luminosity: return 3;
    default: return -1;
  }
}

// The quantities the cosmology class's table forms compute.
inline bool has_table_form(quantity q) {
  return distance_type_of(q) >= 0 || q == quantity::growth || q == quantity::hubble;
}

#endif
