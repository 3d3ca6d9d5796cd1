#ifndef FENTRA_CATALOGUE_MODEL_CHECK_H
#define FENTRA_CATALOGUE_MODEL_CHECK_H

#include "catalogue/options.h"
#include "catalogue/outcome.h"

// Whether the library computes the chosen quantities, by the chosen method, for the chosen
// model, as the precise forms decide it: a usage outcome naming the problem when they
// would give no values (a model without matter, a growth factor or a table in a model that
// bounces and so has no big bang), so that a run is refused before it reads anything.
// Needs no communication: every rank comes to the same answer.
outcome check_model(const catalogue_options& options);

#endif
