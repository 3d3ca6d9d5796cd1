#include "precise_model_guard.h"

#include <cstring>
#include <mutex>

namespace {

struct guarded_state {
  std::shared_mutex mutex;
  std::shared_ptr<const precise_model> model;  // the one the library holds, once fitted
  double parameters[2] = {0.0, 0.0};           // its (Omega_m, Omega_Lambda)
  bool inverse_built = false;
  bool growth_built = false;
};

guarded_state& state() {
  static guarded_state s;
  return s;
}

// The library's own key: bitwise the same parameters give the same model.
bool ready_for(const guarded_state& s, const cosmology& c, precise_needs needs) {
  const double wanted[2] = {c.omega_matter, c.omega_lambda};
  return s.model && std::memcmp(wanted, s.parameters, sizeof wanted) == 0 &&
         (!needs.inverse || s.inverse_built) && (!needs.growth || s.growth_built);
}

void fit(guarded_state& s, const cosmology& c, precise_needs needs) {
  const double wanted[2] = {c.omega_matter, c.omega_lambda};
  if (!s.model || std::memcmp(wanted, s.parameters, sizeof wanted) != 0) {
    s.model = precise_model::of(c.omega_matter, c.omega_lambda);
    std::memcpy(s.parameters, wanted, sizeof wanted);
    s.inverse_built = s.growth_built = false;
  }
  // Unsupported and bounced models have no such tables; the conversions do not ask for them.
  if (needs.inverse && !s.inverse_built && s.model->supported()) s.model->inverse();
  if (needs.growth && !s.growth_built && s.model->supported() && !s.model->bounced())
    s.model->growth_over_a();
  s.inverse_built = s.inverse_built || needs.inverse;
  s.growth_built = s.growth_built || needs.growth;
}

}  // namespace

held_precise_model hold_precise_model(const cosmology& c, precise_needs needs) {
  guarded_state& s = state();
  for (;;) {
    std::shared_lock<std::shared_mutex> shared(s.mutex);
    if (ready_for(s, c, needs)) return held_precise_model(std::move(shared), s.model);
    shared.unlock();
    const std::unique_lock<std::shared_mutex> exclusive(s.mutex);
    if (!ready_for(s, c, needs)) fit(s, c, needs);
  }
}
