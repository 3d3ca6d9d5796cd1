#ifndef FENTRA_TESTS_QUADRATURE_H
#define FENTRA_TESTS_QUADRATURE_H

// Adaptive quadrature (GSL QAGS) as the independent reference of the cosmology tests; for
// test executables that link GSL. A failed quadrature fails the test through its status
// instead of aborting the rank.
#include <gsl/gsl_errno.h>
#include <gsl/gsl_integration.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace fentra_test {

// The integral of f from lower to upper, to a relative accuracy of `relative`.
inline double qags(const std::function<double(double)>& f, double lower, double upper,
                   double relative = 1e-12) {
  static const gsl_error_handler_t* const previous = gsl_set_error_handler_off();
  (void)previous;
  if (lower == upper) return 0.0;
  gsl_function g;
  g.function = [](double x, void* p) {
    return (*static_cast<const std::function<double(double)>*>(p))(x);
  };
  g.params = const_cast<std::function<double(double)>*>(&f);
  std::unique_ptr<gsl_integration_workspace, void (*)(gsl_integration_workspace*)> w(
      gsl_integration_workspace_alloc(1000), gsl_integration_workspace_free);
  double result = 0.0, error = 0.0;
  const int status =
      gsl_integration_qags(&g, lower, upper, 0.0, relative, 1000, w.get(), &result, &error);
  EXPECT_EQ(status, GSL_SUCCESS) << "quadrature on [" << lower << ", " << upper << "]";
  return result;
}

}  // namespace fentra_test

#endif
