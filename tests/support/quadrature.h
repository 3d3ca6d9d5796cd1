#ifndef FENTRA_TESTS_QUADRATURE_H
#define FENTRA_TESTS_QUADRATURE_H

// The one reference quadrature of the cosmology tests and the accuracy benchmark: GSL's
// adaptive QAGS, independent of the library's own integration. For programs that link GSL.
#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>

#include <functional>
#include <limits>
#include <memory>

namespace fentra_test {

// Relative accuracy asked of every reference integral: three orders below the 1e-10 and
// 1e-9 the tests hold the library to, and above what rounding allows QAGS. An integral
// whose integrand is itself such an integral asks one order less, which its integrand's
// own error allows.
constexpr double reference_relative_accuracy = 1e-13;
constexpr double nested_relative_accuracy = 1e-12;
constexpr int reference_subintervals = 2000;

// The integral of f from lower to upper, to `relative` (one of the two accuracies above).
// NaN when QAGS gives up, so that every comparison with it fails; a result limited by
// rounding (GSL_EROUND) is as good as the doubles allow and counts. GSL's error handler is
// turned off: a failure must not abort the rank.
inline double qags(const std::function<double(double)>& f, double lower, double upper,
                   double relative = reference_relative_accuracy) {
  if (lower == upper) return 0.0;
  gsl_set_error_handler_off();
  gsl_function g;
  g.function = [](double x, void* p) {
    return (*static_cast<const std::function<double(double)>*>(p))(x);
  };
  g.params = const_cast<std::function<double(double)>*>(&f);
  std::unique_ptr<gsl_integration_workspace, void (*)(gsl_integration_workspace*)> w(
      gsl_integration_workspace_alloc(reference_subintervals), gsl_integration_workspace_free);
  double result = 0.0, error = 0.0;
  const int status = gsl_integration_qags(&g, lower, upper, 0.0, relative,
                                          reference_subintervals, w.get(), &result, &error);
  if (status != GSL_SUCCESS && status != GSL_EROUND) return std::numeric_limits<double>::quiet_NaN();
  return result;
}

}  // namespace fentra_test

#endif
