#ifndef FENTRA_CATALOGUE_JOB_MODEL_CHECK_H
#define FENTRA_CATALOGUE_JOB_MODEL_CHECK_H

#include <memory>

#include "catalogue/job/options.h"
#include "catalogue/job/outcome.h"
#include "cosmology/model/model.h"

// The run's model, made once from the options (model_parameters_of; flat for --flat and
// --preset) and validated as it is made: a usage outcome naming the parameter out of its
// range, or the model the table method cannot take (w != -1 or radiation), so that a run
// is refused before it reads anything. Needs no communication: every rank comes to the
// same answer.
outcome make_model(const catalogue_options& options, std::shared_ptr<const fentra::model>& out);

// +1 (sine, closed), -1 (hyperbolic sine, open) or 0 (flat): the model's transverse form
// as the cosmology class's curvature_sign spells it.
int curvature_sign_of(const fentra::model& model);

#endif
