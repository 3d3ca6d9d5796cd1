/*
 * Turns redshifts into growth factors or growth rates, for attributes spread over the ranks and
 * for plain arrays. Each entry point hands a run callback to one of the two with_ templates, which
 * check the model, build the chunk conversion and call run exactly once, even after a reported
 * problem. The callback picks the traffic: convert_and_wait for attributes, convert_all for
 * arrays. Both kinds therefore share arithmetic and messages, and a failed check gives NaN
 * throughout instead of an early return.
 */
#include <cmath>
#include <limits>
#include <vector>

#include "cosmology/cosmology.h"
#include "cosmology/precise/arrays.h"
#include "cosmology/precise/chunks.h"
#include "cosmology/precise/elements.h"
#include "cosmology/model/background.h"
#include "cosmology/quantities/chunk_kernels.h"
#include "cosmology/adapters/unfilled_result.h"
#include "framework/attribute/attribute_queries.h"

namespace {

const char* const growth_rate_name = "redshift_to_growth_rate";

using fentra::background;

std::shared_ptr<const background> background_of(const cosmology& c) {
  return background::of(c.omega_matter, c.omega_lambda);
}

// Growth needs a model that starts at a = 0 with Omega_m > 0.
bool growing_mode(const background& model, const char* operation, const char* results) {
  // Tested first, and returning at once, so that a model failing both tests is reported only once.
  if (!model.supported()) {
    precise_elements::report_nan(operation, "needs finite parameters and Omega_m > 0", results);
    return false;
  }
  if (model.bounced()) {
    precise_elements::report_nan(operation, "the model bounces and has no growing mode from a = 0",
                                 results);
    return false;
  }
  return true;
}

// Checks the arguments and the model of the growth factor (each problem reported once),
// then calls run(computes, convert) with convert the conversion of one chunk of redshifts.
template <class Run>
void with_growth_conversion(const cosmology& c, int normalisation, bool readable, Run run) {
  const char* const name = "redshift_to_growth_precise";
  const std::shared_ptr<const background> model = background_of(c);
  bool computes = false;
  if (normalisation != 0 && normalisation != 1) {
    precise_elements::report_nan(name, "normalisation must be 0 or 1", "growth factors");
  } else {
    // growing_mode stands left of && so that a bad model is reported even when the input is
    // unreadable, a problem the caller has already reported.
    computes = growing_mode(*model, name, "growth factors") && readable;
  }
  // D = a G; divided by G today for D(0) = 1, which then holds exactly at z = 0.
  const double divisor = computes && normalisation == 1 ? model->growth_over_a_today() : 1.0;
  // convert holds model and divisor by reference, so run must be done with it before this function
  // returns.
  run(computes, [&](const double* zs, double* d) {
    // growth_a needs this second array, but only d is used afterwards.
    double a[precise_chunk];
    fentra::chunk::growth_a(*model, zs, d, a);
    // With normalisation 0 the divisor is 1.0 and leaves the values unchanged. With 1, a divisor
    // of 0.8 turns 0.4 into 0.5.
    for (int i = 0; i < precise_chunk; ++i) d[i] = d[i] / divisor;
  });
}

// The same for the growth rate.
template <class Run>
void with_growth_rate_conversion(const cosmology& c, bool readable, Run run) {
  const std::shared_ptr<const background> model = background_of(c);
  const bool computes = growing_mode(*model, growth_rate_name, "growth rates") && readable;
  run(computes, [&](const double* zs, double* f) {
    fentra::chunk::growth_rate(*model, zs, f);
  });
}

}  // namespace

Attribute cosmology::redshift_to_growth_precise(Attribute& z, int normalisation) {
  Attribute result = unfilled_result(attribute_size(z));
  const bool readable =
      precise_elements::readable(z, "redshift_to_growth_precise", "growth factors");
  with_growth_conversion(*this, normalisation, readable, [&](bool computes, auto convert) {
    precise_elements::convert_and_wait(z, result, computes, convert);
  });
  return result;
}

Attribute cosmology::redshift_to_growth_rate(Attribute& z) {
  Attribute result = unfilled_result(attribute_size(z));
  const bool readable = precise_elements::readable(z, growth_rate_name, "growth rates");
  with_growth_rate_conversion(*this, readable, [&](bool computes, auto convert) {
    precise_elements::convert_and_wait(z, result, computes, convert);
  });
  return result;
}

void precise_growth(const cosmology& model, const double* z, double* out, std::size_t n,
                    int normalisation) {
  // Plain memory already holds doubles, so there is no element type to check and readable is
  // simply true.
  with_growth_conversion(model, normalisation, true, [&](bool computes, auto convert) {
    precise_arrays_detail::convert_all(z, out, n, computes, convert);
  });
}

void precise_growth_rates(const cosmology& model, const double* z, double* out, std::size_t n) {
  with_growth_rate_conversion(model, true, [&](bool computes, auto convert) {
    precise_arrays_detail::convert_all(z, out, n, computes, convert);
  });
}
