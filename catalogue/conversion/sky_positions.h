#ifndef FENTRA_CATALOGUE_CONVERSION_SKY_POSITIONS_H
#define FENTRA_CATALOGUE_CONVERSION_SKY_POSITIONS_H

#include <cstddef>
#include <cstdint>

// Equatorial sky positions (degrees) and comoving Cartesian positions about an observer:
// x = X0 + d cos(dec) cos(ra), y = Y0 + d cos(dec) sin(ra), z = Z0 + d sin(dec).

// RA in [0, 360] and Dec in [-90, 90], both finite.
bool valid_sky_position(double ra, double dec);

// Positions of n rows at distances d along the line of sight, |d| for blueshifted rows
// (negative d): the direction is always the row's sky position. Rows with an invalid sky
// position get NaN. Returns how many rows had one.
std::int64_t sky_to_cartesian(const double* d, const double* ra, const double* dec,
                              const double observer[3], double* x, double* y, double* z,
                              std::size_t n);

// The inverse: distance from the observer, RA in [0, 360) and Dec of n positions. The
// observer's own position gives distance 0, RA 0 and Dec 0; non-finite positions NaN.
void cartesian_to_sky(const double* x, const double* y, const double* z,
                      const double observer[3], double* d, double* ra, double* dec,
                      std::size_t n);

#endif
