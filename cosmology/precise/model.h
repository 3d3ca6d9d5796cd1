#ifndef FENTRA_COSMOLOGY_PRECISE_MODEL_H
#define FENTRA_COSMOLOGY_PRECISE_MODEL_H

// The background the cosmology class's precise forms take (a cosmological constant, no
// radiation), under the name callers of those forms know: precise_model::of(Omega_m,
// Omega_Lambda) gives the very object the forms use. Safe under threads (background.h).
#include "cosmology/model/background.h"

using precise_model = fentra::background;

#endif
