#include "catalogue/model_check.h"

#include <cstdio>
#include <string>

#include "cosmology/precise_model.h"

namespace {

std::string parameters_of(const catalogue_options& options) {
  char text[96];
  std::snprintf(text, sizeof(text), "Omega_m = %.10g, Omega_Lambda = %.10g", options.omega_m,
                options.omega_lambda);
  return text;
}

bool needs_growing_mode(const catalogue_options& options) {
  for (quantity q : options.quantities)
    if (q == quantity::growth || q == quantity::growth_rate) return true;
  return false;
}

}  // namespace

outcome check_model(const catalogue_options& options) {
  const auto model = precise_model::of(options.omega_m, options.omega_lambda);
  if (!model->supported())
    return outcome::usage("no distances or growth for " + parameters_of(options) +
                          ": the library needs Omega_m > 0");
  if (!model->bounced()) return outcome::success();
  char bounce[64];
  std::snprintf(bounce, sizeof(bounce), " bounces at z = %.6g",
                1.0 / model->earliest_scale_factor() - 1.0);
  const std::string bounced = "the model " + parameters_of(options) + bounce;
  // The tables integrate from a = 0, through scale factors such a model never had.
  if (options.method == conversion_method::table)
    return outcome::usage(bounced + " and has no big bang, which --method table needs; use "
                          "--method precise");
  if (needs_growing_mode(options))
    return outcome::usage(bounced + " and has no growing mode from a = 0: growth and "
                          "growth_rate are undefined; leave them out of --quantities");
  return outcome::success();
}
