#include "cosmology/quantities/attribute_forms.h"

#include <stdexcept>
#include <string>

#include "cosmology/precise_chunks.h"
#include "cosmology/precise_elements.h"
#include "cosmology/quantities/kernels.h"
#include "cosmology/unfilled_result.h"
#include "framework/attribute/attribute_queries.h"

namespace fentra {

Attribute evaluate(const model& m, quantity which, Attribute& z, units length_units,
                   growth_normalisation normalisation) {
  Attribute result = unfilled_result(attribute_size(z));
  const std::string results = std::string(describe(which).name) + " values";
  const bool readable = precise_elements::readable(z, "fentra::evaluate", results);
  precise_elements::convert_and_wait(z, result, readable, [&](const double* zs, double* out) {
    fentra::evaluate(m, which, zs, out, precise_chunk, length_units, normalisation);
  });
  return result;
}

Attribute redshift_at(const model& m, quantity which, Attribute& values, units length_units) {
  if (!describe(which).invertible) {
    double probe = 0.0, z = 0.0;  // throws the kernels' message
    fentra::redshift_at(m, which, &probe, &z, 1, length_units);
  }
  Attribute result = unfilled_result(attribute_size(values));
  const bool readable = precise_elements::readable(values, "fentra::redshift_at", "redshifts");
  precise_elements::convert_and_wait(values, result, readable, [&](const double* in, double* z) {
    fentra::redshift_at(m, which, in, z, precise_chunk, length_units);
  });
  return result;
}

}  // namespace fentra
