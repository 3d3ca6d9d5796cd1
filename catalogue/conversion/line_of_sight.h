#ifndef FENTRA_CATALOGUE_CONVERSION_LINE_OF_SIGHT_H
#define FENTRA_CATALOGUE_CONVERSION_LINE_OF_SIGHT_H

#include <cstddef>

// The redshift an observer sees of a moving source: the cosmological redshift z of its
// distance, and the Doppler shift of its velocity along the line of sight,
//   1 + z_obs = (1 + z) (1 + z_pec),  1 + z_pec = sqrt((1 + b) / (1 - b)),
// b = v_los / c, v_los = (v - v_observer) . n, n the unit vector from the observer to the
// source (v_los > 0: receding, a redshift). The observer's own position has no line of
// sight (NaN); so has |b| >= 1.

// v_los (km/s) of n rows at (x, y, z) moving at (vx, vy, vz) km/s, seen from `observer`
// moving at observer_velocity; then z_obs of their cosmological redshifts z (c in km/s).
// Non-finite inputs give NaN.
void line_of_sight_velocities(const double* x, const double* y, const double* z,
                              const double* vx, const double* vy, const double* vz,
                              const double observer[3], const double observer_velocity[3],
                              double* v_los, std::size_t n);
void observed_redshifts(const double* z, const double* v_los, double speed_of_light,
                        double* z_obs, std::size_t n);

#endif
