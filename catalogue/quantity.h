#ifndef FENTRA_CATALOGUE_QUANTITY_H
#define FENTRA_CATALOGUE_QUANTITY_H

#include <string>
#include <vector>

// The quantities the tool derives from a redshift; each becomes one output dataset named
// as the quantity.
enum class quantity {
  comoving,
  comoving_over_1pz,
  angular_diameter,
  luminosity,
  growth,
  growth_rate,
  hubble
};

struct quantity_name {
  quantity which;
  const char* name;
};

inline const std::vector<quantity_name>& quantity_names() {
  static const std::vector<quantity_name> names = {
      {quantity::comoving, "comoving"},
      {quantity::comoving_over_1pz, "comoving_over_1pz"},
      {quantity::angular_diameter, "angular_diameter"},
      {quantity::luminosity, "luminosity"},
      {quantity::growth, "growth"},
      {quantity::growth_rate, "growth_rate"},
      {quantity::hubble, "hubble"}};
  return names;
}

inline std::string name_of(quantity q) {
  for (const quantity_name& n : quantity_names())
    if (n.which == q) return n.name;
  return "";
}

// A distance quantity's distance_type in the library's numbering, or -1.
inline int distance_type_of(quantity q) {
  switch (q) {
    case quantity::comoving: return 0;
    case quantity::comoving_over_1pz: return 1;
    case quantity::angular_diameter: return 2;
    case quantity::luminosity: return 3;
    default: return -1;
  }
}

inline bool is_distance(quantity q) { return distance_type_of(q) >= 0; }

// The `units` attribute of a quantity's dataset.
inline std::string units_of(quantity q, bool h_units) {
  if (is_distance(q)) return h_units ? "Mpc/h" : "Mpc";
  if (q == quantity::hubble) return "h km/s/Mpc";
  return "1";
}

#endif
