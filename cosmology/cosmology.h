#ifndef FENTRA_COSMOLOGY_COSMOLOGY_H
#define FENTRA_COSMOLOGY_COSMOLOGY_H

#include <string>

#include "framework/attribute/attribute.h"
#include "framework/attribute/list.h"

// The parameters of a Friedmann-Robertson-Walker model universe and the calculations on
// them. Every operation reads the members as they stand at the call; nothing is cached.
// The operations on attributes are collective over FENTRA_COMM: every rank calls them with
// the same arguments, in the same order.
class cosmology {
 public:
  double omega_matter;   // matter density parameter
  double omega_lambda;   // cosmological-constant density parameter
  double parameter_3;    // not read by any operation
  double parameter_4;    // not read by any operation
  double h;              // dimensionless Hubble constant; only for distances in Mpc
  double parameter_6;    // not read by any operation
  double parameter_7;    // not read by any operation
  double parameter_8;    // not read by any operation
  int curvature_sign;    // transverse distances: 0 flat, +1 sine (closed), -1 sinh (open)

  // Omega_m = 0.27, Omega_Lambda = 0.73, h = 0.71, flat.
  cosmology();

  // H(a) = 100 * sqrt(Omega_Lambda + Omega_m / a^3 + Omega_k / a^2) for the scale factor a,
  // with Omega_k = 1 - Omega_m - Omega_Lambda: in km/s/Mpc for h = 1.
  double hubble(double a) const;

  // H for every element of an attribute of scale factors, composed from the framework's
  // element-wise arithmetic and attribute sums. Returns a new attribute.
  Attribute hubble(Attribute& a);

  // Distances for an attribute of redshifts (doubles or floats). distance_type: 0 comoving,
  // 1 comoving / (1 + z), 2 angular diameter, 3 luminosity. h_units non-zero gives h^-1 Mpc,
  // zero gives Mpc. Returns a new attribute of doubles that the caller releases
  // (collectively). Redshifts that are NaN, infinite or at most -1 give NaN.
  Attribute* redshift_to_distance(Attribute& z, int distance_type, int h_units);

  // Linear growth factor D(z), normalised to D = a for Omega_m = 1: a copy of the input
  // attribute with its elements replaced by D. NaN and z = -1 give NaN.
  Attribute redshift_to_growth(Attribute& z);

  // The same on the attribute named `input` of a list (the first name in order when
  // `input` is absent); the result is stored under `output` and a pointer to the stored
  // attribute is returned. An empty list gives a null pointer. An output name already in
  // use keeps its attribute, with a warning, and the pointer is to that attribute.
  Attribute* redshift_to_distance(List* list, std::string input, std::string output,
                                  int distance_type, int h_units);
  Attribute* redshift_to_growth(List* list, std::string input, std::string output);
};

#endif
