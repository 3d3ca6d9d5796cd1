// The cost of a new typed model and its first call, one core: per class of model, a new
// parameter set and the distance modulus at n redshifts (n = 10, 100, 1701, 10^4), a new
// set and growth and growth rate at 20 redshifts, and a new set and each inverse at 1701
// values against the forward call at the same redshifts; then the distance modulus and the
// growth by the integrated method (no fits) and by the automatic one, and a new set and each
// inverse at 1701 values by that method (Newton steps on the series, no inverse fit) with its
// ratio to a new set and the forward call by the same method. Each timing makes a fresh
// parameter set (h and Omega_m moved in their last digits), so no fit made before serves it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cosmology/model/model.h"
#include "cosmology/quantities/kernels.h"
#include "bench/supernova_redshifts.h"

namespace {

using namespace fentra;

struct model_class {
  const char* name;
  model_parameters parameters;
  bool flat;
};

std::vector<model_class> classes() {
  model_parameters lcdm;
  lcdm.omega_m = 0.3;
  lcdm.h = 0.7;
  model_parameters w0wa = lcdm;
  w0wa.w0 = -0.9;
  w0wa.wa = 0.2;
  model_parameters photons = w0wa;
  photons.t_cmb = 2.7255;
  model_parameters one_nu = photons;
  one_nu.m_nu = {{0.0, 0.0, 0.06}};
  model_parameters three_nu = photons;
  three_nu.m_nu = {{0.02, 0.03, 0.05}};
  model_parameters curved = w0wa;
  curved.omega_de = 0.65;
  model_parameters curved_lcdm = lcdm;
  curved_lcdm.omega_de = 0.75;
  return {{"LCDM", lcdm, true},
          {"w0-wa", w0wa, true},
          {"w0-wa + photons", photons, true},
          {"w0-wa + photons + 1 nu", one_nu, true},
          {"w0-wa + photons + 3 nu", three_nu, true},
          {"LCDM closed", curved_lcdm, false},
          {"w0-wa open", curved, false}};
}

unsigned long long serial = 0;

// A parameter set no earlier timing has made.
model fresh(const model_class& c) {
  model_parameters p = c.parameters;
  ++serial;
  p.h += 1e-9 * static_cast<double>(serial);
  p.omega_m += 1e-12 * static_cast<double>(serial % 1000);
  return c.flat ? model::flat(p) : model(p);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median over `runs` runs of step(), in microseconds.
template <class Step>
double median_us(int runs, Step step) {
  std::vector<double> t(runs);
  for (int r = 0; r < runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    step();
    t[r] = 1e6 * seconds_since(start);
  }
  std::nth_element(t.begin(), t.begin() + runs / 2, t.end());
  return t[runs / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 25;
  const std::size_t sizes[] = {10, 100, 1701, 10000};
  std::printf("new model + first call, median of %d runs, microseconds\n", runs);
  std::printf("%-24s %9s", "class", "model");
  for (std::size_t n : sizes) std::printf("  mu n=%-5zu", n);
  std::printf("  growth+f 20");
  const quantity inverses[] = {quantity::distance_modulus, quantity::luminosity,
                               quantity::comoving, quantity::lookback_time,
                               quantity::comoving_volume};
  for (quantity q : inverses) std::printf("  inv %-8.8s", describe(q).name);
  std::printf("\n");
  // A new model and growth and growth rate at 20 redshifts by the method.
  auto growth_column = [&](const model_class& c, evaluation_method method) {
    const std::vector<double> z = sample_redshifts(20);
    std::vector<double> d(20), f(20);
    std::printf("  %11.1f", median_us(runs, [&] {
                  const model m = fresh(c);
                  evaluate(m, quantity::growth, z.data(), d.data(), 20, units::mpc,
                           growth_normalisation::today, method);
                  evaluate(m, quantity::growth_rate, z.data(), f.data(), 20, units::mpc,
                           growth_normalisation::today, method);
                }));
  };
  for (const model_class& c : classes()) {
   for (evaluation_method method : {evaluation_method::fitted, evaluation_method::integrated,
                                    evaluation_method::automatic}) {
    const bool integrated = method != evaluation_method::fitted;
    std::printf("%-24s", method == evaluation_method::fitted       ? c.name
                         : method == evaluation_method::integrated ? "  integrated"
                                                                   : "  automatic");
    if (integrated) {  // the distance modulus and the growth
      std::printf(" %9s", "");
      for (std::size_t n : sizes) {
        const std::vector<double> z = sample_redshifts(n);
        std::vector<double> out(n);
        std::printf("  %10.1f", median_us(runs, [&] {
                      const model m = fresh(c);
                      evaluate(m, quantity::distance_modulus, z.data(), out.data(), n,
                               units::mpc, growth_normalisation::today, method);
                    }));
      }
      growth_column(c, method);
      // A new model and each inverse at 1701 values with no fit, and its ratio to a new
      // model and the forward call at the same redshifts, by the same method.
      for (quantity q : inverses) {
        const std::vector<double> z = sample_redshifts(1701);
        std::vector<double> values(1701), back(1701);
        evaluate(fresh(c), q, z.data(), values.data(), 1701, units::mpc,
                 growth_normalisation::today, method);
        const double forward = median_us(runs, [&] {
          const model m = fresh(c);
          evaluate(m, q, z.data(), back.data(), 1701, units::mpc, growth_normalisation::today,
                   method);
        });
        const double inverse = median_us(runs, [&] {
          const model m = fresh(c);
          redshift_at(m, q, values.data(), back.data(), 1701, units::mpc, method);
        });
        std::printf("  %7.1f %4.1fx", inverse, inverse / forward);
      }
      std::printf("\n");
      std::fflush(stdout);
      continue;
    }
    std::printf(" %9.1f", median_us(runs, [&] { fresh(c); }));
    for (std::size_t n : sizes) {
      const std::vector<double> z = sample_redshifts(n);
      std::vector<double> out(n);
      std::printf("  %10.1f", median_us(runs, [&] {
                    const model m = fresh(c);
                    evaluate(m, quantity::distance_modulus, z.data(), out.data(), n, units::mpc,
                             growth_normalisation::today, method);
                  }));
    }
    growth_column(c, method);
    for (quantity q : inverses) {
      const std::vector<double> z = sample_redshifts(1701);
      std::vector<double> values(1701), back(1701);
      evaluate(fresh(c), q, z.data(), values.data(), 1701);
      std::printf("  %12.1f", median_us(runs, [&] {
                    const model m = fresh(c);
                    evaluate(m, q, z.data(), back.data(), 1701);
                    redshift_at(m, q, values.data(), back.data(), 1701);
                  }));
    }
    std::printf("\n");
    std::fflush(stdout);
   }
  }
  return 0;
}
