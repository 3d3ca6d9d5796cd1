#ifndef FENTRA_TESTS_TYPED_MODELS_H
#define FENTRA_TESTS_TYPED_MODELS_H

#include <array>

#include "cosmology/model/model.h"
#include "tests/support/model_reference.h"

// Typed models as the suites' and benchmarks' tables name them, and the same model in the
// tests' independent reference (model_reference.h).
namespace fentra_test {

struct typed_model_case {
  const char* name;
  fentra::model_parameters parameters;
  bool flat;  // made by model::flat (dark energy closes the budget)
};

// A parameter set from the numbers the tables vary; neutrinos shared by three species.
inline fentra::model_parameters parameters_with(double omega_m, double omega_de, double w0,
                                                double wa, double t_cmb,
                                                std::array<double, 3> m_nu, double h = 0.7,
                                                double n_eff = 3.046) {
  fentra::model_parameters p;
  p.omega_m = omega_m;
  p.omega_de = omega_de;
  p.h = h;
  p.w0 = w0;
  p.wa = wa;
  p.t_cmb = t_cmb;
  p.n_eff = n_eff;
  p.m_nu = m_nu;
  return p;
}

inline fentra::model made(const typed_model_case& c) {
  return c.flat ? fentra::model::flat(c.parameters) : fentra::model(c.parameters);
}

inline model_reference::parameters reference_parameters(const fentra::model_parameters& p,
                                                        bool flat) {
  model_reference::parameters r{p.omega_m, p.omega_de, p.h, p.w0, p.wa, p.t_cmb, p.n_eff,
                                p.m_nu, flat};
  r.stated_species = p.neutrinos == fentra::neutrino_form::species;
  r.n_ur = p.n_ur;
  for (const fentra::massive_neutrino& n : p.ncdm)
    r.ncdm.push_back({n.mass, n.temperature, n.degeneracy});
  return r;
}

inline model_reference::background reference_of(const typed_model_case& c) {
  return model_reference::background(reference_parameters(c.parameters, c.flat));
}

}  // namespace fentra_test

#endif
