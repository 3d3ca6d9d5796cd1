// Worst relative errors of the typed model's kernels against the independent reference of
// tests/support/model_reference.h (nested adaptive quadrature, GSL's neutrino integral, an
// rk8pd solution of the growth equation), per quantity, model class and redshift range,
// as a Markdown table. Each class holds a flat, an open and a closed model; the figure is
// the worst of the three.
//
//   bench_model_accuracy        (plain memory, no MPI; a few seconds)
#include <fentracosmology.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "tests/support/model_reference.h"
#include "tests/support/typed_models.h"

namespace {

using fentra::quantity;

// The reference gives comoving distances in units of c / H0. For H0 = 100 h km/s/Mpc that length
// is 299792.458 / 100 = 2997.92458 Mpc/h, the unit evaluated() asks the kernels for.
constexpr double hubble_length = 2997.92458;  // c / H0 in Mpc/h, c = 299792.458 km/s
constexpr double kelvin = 2.7255;

// The flag chooses how worst() builds the typed model and is also handed to the reference, so both
// describe the same cosmology.
struct model_case {
  fentra::model_parameters parameters;
  bool flat;
};

// A class listing fewer than three cases would still compile: the array would fill up with default
// parameter sets, and these would be measured too.
struct model_class {
  const char* name;
  std::array<model_case, 3> models;  // flat, open, closed
};

model_case with(double omega_m, double omega_de, double w0, double wa, double t_cmb,
                std::array<double, 3> m_nu, bool flat) {
  return {fentra_test::parameters_with(omega_m, omega_de, w0, wa, t_cmb, m_nu), flat};
}

const std::array<double, 3> massless{{0.0, 0.0, 0.0}};
const std::array<double, 3> three_massive{{0.05, 0.07, 0.1}};
// Curvature comes from the density sum: 0.3 + 0.6 = 0.9 is open and 0.3 + 0.8 = 1.1 is closed. The
// massive-neutrino cases sit nearer to flat, at 0.92 and 1.07 before radiation and neutrinos are
// added.
const model_class classes[] = {
    {"ΛCDM, no radiation", {with(0.3, 0.7, -1.0, 0.0, 0.0, massless, true),
                            with(0.3, 0.6, -1.0, 0.0, 0.0, massless, false),
                            with(0.3, 0.8, -1.0, 0.0, 0.0, massless, false)}},
    {"w0–wa, no radiation", {with(0.3, 0.7, -0.75, -0.8, 0.0, massless, true),
                             with(0.3, 0.6, -0.75, -0.8, 0.0, massless, false),
                             with(0.3, 0.8, -0.9, 0.3, 0.0, massless, false)}},
    {"ΛCDM, photons and massless ν", {with(0.3, 0.7, -1.0, 0.0, kelvin, massless, true),
                                      with(0.3, 0.6, -1.0, 0.0, kelvin, massless, false),
                                      with(0.3, 0.8, -1.0, 0.0, kelvin, massless, false)}},
    {"ΛCDM, three massive ν", {with(0.3, 0.7, -1.0, 0.0, kelvin, three_massive, true),
                               with(0.3, 0.62, -1.0, 0.0, kelvin, three_massive, false),
                               with(0.3, 0.77, -1.0, 0.0, kelvin, three_massive, false)}},
};

// The label is only printed, while the bounds drive the sampling, so change them together.
struct range_row {
  const char* label;
  double lowest;
  double highest;
};
// The table header in main() names exactly three ranges by index; a fourth would add cells without
// a heading.
const range_row ranges[] = {{"1e-4 ≤ z < 1", 1e-4, 1.0}, {"1 ≤ z < 100", 1.0, 100.0},
                            {"100 ≤ z ≤ 1100", 100.0, 1100.0}};
// Must be at least 2, because redshifts() divides by one less than this.
constexpr int points_per_range = 40;

// The expected value must not be zero. Every range starts above z = 0, which keeps the comoving
// distance away from its zero there.
double relative(double value, double expected) {
  return std::fabs(value - expected) / std::fabs(expected);
}

// Log-spaced redshifts of a range, both ends included.
std::vector<double> redshifts(const range_row& range) {
  std::vector<double> z(points_per_range);
  // 40 points span 39 equal steps in ln z: for 1 to 100 the step is ln(100) / 39 = 0.118, so each
  // redshift is about 1.125 times the one before.
  const double step = std::log(range.highest / range.lowest) / (points_per_range - 1);
  for (int i = 0; i < points_per_range; ++i) z[i] = range.lowest * std::exp(step * i);
  // Rounding in exp and log can carry the last point just past the upper end; the cap keeps it
  // inside the range.
  z.back() = std::min(z.back(), range.highest);
  return z;
}

// Distances come back in Mpc/h, so the references need no value of h to be comparable.
std::vector<double> evaluated(const fentra::model& m, quantity q, const std::vector<double>& z,
                              fentra::growth_normalisation g) {
  std::vector<double> out(z.size());
  fentra::evaluate(m, q, z.data(), out.data(), z.size(), fentra::units::mpc_over_h, g);
  return out;
}

// The worst error of one quantity in one class and range.
using reference_values = std::function<std::vector<double>(const model_reference::background&,
                                                           const std::vector<double>&)>;

double worst(const model_class& c, const range_row& range, quantity q,
             fentra::growth_normalisation g, const reference_values& reference) {
  double largest = 0.0;
  for (const model_case& mc : c.models) {
    const fentra::model m = mc.flat ? fentra::model::flat(mc.parameters)
                                    : fentra::model(mc.parameters);
    const model_reference::background r(fentra_test::reference_parameters(mc.parameters, mc.flat));
    const std::vector<double> z = redshifts(range);
    // The two vectors are compared index by index, so a reference must return one value per
    // redshift, in the order given.
    const std::vector<double> value = evaluated(m, q, z, g), expected = reference(r, z);
    for (std::size_t i = 0; i < z.size(); ++i)
      largest = std::max(largest, relative(value[i], expected[i]));
  }
  return largest;
}

// The reference must use the units and the growth normalisation that the kernel is asked for, or
// the table would show a scale factor between them as error.
struct measured {
  const char* name;
  quantity q;
  fentra::growth_normalisation normalisation;
  reference_values reference;
};

constexpr auto early = fentra::growth_normalisation::a;
constexpr auto today = fentra::growth_normalisation::today;

}  // namespace

int main() {
  const measured quantities[] = {
      {"comoving distance", quantity::comoving, early,
       [](const model_reference::background& r, const std::vector<double>& z) {
         std::vector<double> v;
         for (double x : z) v.push_back(r.comoving(x) * hubble_length);
         return v;
       }},
      {"expansion rate", quantity::hubble, early,
       [](const model_reference::background& r, const std::vector<double>& z) {
         std::vector<double> v;
         // The reference takes the scale factor, not the redshift: z = 1 is passed as 0.5. The
         // factor 100 puts the rate in h km/s/Mpc.
         for (double x : z) v.push_back(100.0 * std::sqrt(r.e2(1.0 / (1.0 + x))));
         return v;
       }},
      {"growth factor, D → a", quantity::growth, early,
       [](const model_reference::background& r, const std::vector<double>& z) {
         std::vector<double> v;
         for (const auto& d : r.growth_and_rate(z)) v.push_back(d[0]);
         return v;
       }},
      {"growth factor, D(0) = 1", quantity::growth, today,
       [](const model_reference::background& r, const std::vector<double>& z) {
         // The reference's growth follows the D → a normalisation, so its own value at z = 0 is
         // divided out to make D(0) = 1.
         const double d0 = r.growth_and_rate({0.0})[0][0];
         std::vector<double> v;
         for (const auto& d : r.growth_and_rate(z)) v.push_back(d[0] / d0);
         return v;
       }},
      {"growth rate", quantity::growth_rate, early,
       [](const model_reference::background& r, const std::vector<double>& z) {
         std::vector<double> v;
         // The rate is a logarithmic derivative, from which a constant factor in D cancels, so one
         // normalisation is enough.
         for (const auto& d : r.growth_and_rate(z)) v.push_back(d[1]);
         return v;
       }},
  };
  std::printf("| quantity | models | %s | %s | %s |\n|---|---|---|---|---|\n", ranges[0].label,
              ranges[1].label, ranges[2].label);
  for (const measured& m : quantities) {
    for (const model_class& c : classes) {
      std::printf("| %s | %s |", m.name, c.name);
      for (const range_row& range : ranges)
        std::printf(" %.1e |", worst(c, range, m.q, m.normalisation, m.reference));
      std::printf("\n");
    }
  }
  // The status is 0 however large the errors are: the program reports figures and applies no
  // threshold.
  return 0;
}
