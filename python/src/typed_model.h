#ifndef FENTRA_PYTHON_TYPED_MODEL_H
#define FENTRA_PYTHON_TYPED_MODEL_H

#include <pybind11/pybind11.h>

#include <array>
#include <string>

#include "cosmology/model/model.h"
#include "cosmology/quantities/kernels.h"
#include "cosmology/quantities/quantity.h"

// The typed model (cosmology/model/model.h) and its plain-memory kernels
// (cosmology/quantities/kernels.h) as the module's Model class and entry points: every
// call is local, without the GIL, in slices. The core's std::invalid_argument (a parameter
// out of its range, named) reaches Python as ValueError.
void bind_typed_model(pybind11::module_& m);

// The evaluation method of its code, its index in the module's EVALUATIONS ("fitted",
// "integrated", "auto"), and the quantity of its index in the quantity table: the codes the
// Python half passes (ValueError for another).
fentra::evaluation_method evaluation_method_at(int code);
fentra::quantity quantity_at(int code);

// A parameter set of the numbers Python states (curvature: auto, flat, closed or open);
// std::invalid_argument for another curvature.
fentra::model_parameters parameters_of(double omega_m, double omega_de, double h, double w0,
                                       double wa, double t_cmb, double n_eff,
                                       const std::array<double, 3>& m_nu,
                                       const std::string& curvature = "auto");

// The model of p (flat: Omega_de closes the budget), the GIL held: a model is made in a few
// tenths of a microsecond (its fits are made by the first call that needs them, which
// releases the GIL), and releasing it would cost a fifth of that.
fentra::model made_model(const fentra::model_parameters& p, bool flat);

#endif
