#ifndef FENTRA_PYTHON_PRECISE_MODEL_GUARD_H
#define FENTRA_PYTHON_PRECISE_MODEL_GUARD_H

#include <memory>
#include <shared_mutex>

#include "cosmology/cosmology.h"
#include "cosmology/precise_model.h"

// The precise forms keep the one model they fitted last, for the whole process, and build
// its inverse and growth tables on first use, all without a lock: made for one caller at a
// time. Calls from Python threads that run without the GIL share that model through this
// guard: each converts while holding its shared side, and only a call that needs another
// parameter set, or a table not built yet, takes the exclusive side, once no conversion is
// running, to have the library fit and build. The guard is taken with the GIL released, so
// a call waiting here never keeps a converting thread from the GIL.
struct precise_needs {
  bool inverse = false;  // distance_to_redshift
  bool growth = false;   // growth factors and rates
};

class held_precise_model {
 public:
  held_precise_model(std::shared_lock<std::shared_mutex> lock,
                     std::shared_ptr<const precise_model> model)
      : lock_(std::move(lock)), model_(std::move(model)) {}
  const precise_model& model() const { return *model_; }

 private:
  std::shared_lock<std::shared_mutex> lock_;
  std::shared_ptr<const precise_model> model_;
};

// The library's model for c's parameters, fitted, with the tables of `needs` built; no other
// model is fitted while the result lives.
held_precise_model hold_precise_model(const cosmology& c, precise_needs needs);

#endif
