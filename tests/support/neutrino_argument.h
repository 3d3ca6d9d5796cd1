#ifndef FENTRA_TESTS_NEUTRINO_ARGUMENT_H
#define FENTRA_TESTS_NEUTRINO_ARGUMENT_H

// Neutrinos as species in one argument of a test program: "N_UR" or
// "N_UR;MASS,T_NCDM,DEG;MASS,T_NCDM,DEG..." (the massless species, then one triple per
// massive species), as the Python and tool suites pass them to the kernels' programs.
#include <sstream>
#include <string>

#include "cosmology/model/model.h"
#include "framework/strict_number.h"

namespace fentra_test {

// Sets the parameters' species form; false on text of another form.
inline bool parse_species(const std::string& text, fentra::model_parameters& p) {
  std::stringstream parts(text);
  std::string part;
  if (!std::getline(parts, part, ';') || !parse_finite_double(part.c_str(), p.n_ur)) return false;
  p.neutrinos = fentra::neutrino_form::species;
  p.ncdm.clear();
  while (std::getline(parts, part, ';')) {
    std::stringstream numbers(part);
    std::string item;
    double values[3];
    for (double& v : values)
      if (!std::getline(numbers, item, ',') || !parse_finite_double(item.c_str(), v)) return false;
    p.ncdm.push_back({values[0], values[1], values[2]});
  }
  return true;
}

}  // namespace fentra_test

#endif
