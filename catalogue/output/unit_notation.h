#ifndef FENTRA_CATALOGUE_OUTPUT_UNIT_NOTATION_H
#define FENTRA_CATALOGUE_OUTPUT_UNIT_NOTATION_H

#include <string>

// Units as the tool writes them in HDF5 `units` attributes ("Mpc/h", "Mpc^3", "10^10 Msun")
// and as FITS writes them in TUNIT ("Mpc/littleh", "Mpc3", "10**10 Msun"). FITS readers
// take "h" for the hour, so the h of h^-1 units is astropy's littleh there.

// The FITS form of a unit in the tool's notation.
std::string fits_unit(const std::string& unit);

// The tool's form of a FITS unit: littleh as h, powers of words with ^ ("km s-1" as
// "km s^-1"), powers of numbers "10**10" as "10^10".
std::string unit_from_fits(const std::string& unit);

#endif
