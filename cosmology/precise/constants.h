#ifndef FENTRA_COSMOLOGY_PRECISE_CONSTANTS_H
#define FENTRA_COSMOLOGY_PRECISE_CONSTANTS_H

// The precise forms use the exact SI speed of light, so that they agree with other codes;
// the table forms keep 300000 km/s.
constexpr double precise_speed_of_light = 299792.458;                 // km/s
constexpr double precise_hubble_length = precise_speed_of_light / 100.0;  // c/H0, h^-1 Mpc

#endif
