// Costs of the typed model on one core: set-up per new parameter set (Planck18 with h
// varied, massive neutrinos included), and the cost per element of every quantity and
// inverse relative to the comoving distance, measured in the same run.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cosmology/model/model.h"
#include "cosmology/quantities/kernels.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of a few runs of f.
template <class F>
double best_of(F f, int runs = 5) {
  double best = 1e30;
  for (int r = 0; r < runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    f();
    best = std::min(best, seconds_since(start));
  }
  return best;
}

}  // namespace

int main() {
  using namespace fentra;
  const std::size_t n = 1 << 20;
  std::vector<double> z(n), out(n), back(n);
  for (std::size_t i = 0; i < n; ++i) z[i] = 3.0 * (i + 0.5) / n;

  model_parameters p = model::planck18().parameters();
  const int sets = 20;
  const double setup = best_of([&] {
    for (int k = 0; k < sets; ++k) {
      p.h = 0.6 + 0.001 * k + 1e-9 * (std::rand() % 1000);
      const model m = model::flat(p);
      double zz = 1.0, d = 0.0;
      evaluate(m, quantity::comoving, &zz, &d, 1);
    }
  }, 1) / sets;
  std::printf("set-up with the comoving fit: %.2f ms per parameter set\n", 1e3 * setup);
  const double growth_setup = best_of([&] {
    p.h = 0.7123 + 1e-9 * (std::rand() % 1000);
    const model m = model::flat(p);
    double zz = 1.0, d = 0.0;
    evaluate(m, quantity::growth, &zz, &d, 1);
    evaluate(m, quantity::growth_rate, &zz, &d, 1);
  }, 3);
  std::printf("set-up with growth and growth rate: %.2f ms\n", 1e3 * growth_setup);
  model_parameters three = p;
  three.m_nu = {{0.02, 0.03, 0.05}};
  const double three_setup = best_of([&] {
    three.h = 0.7123 + 1e-9 * (std::rand() % 1000);
    const model m = model::flat(three);
    double zz = 1.0, d = 0.0;
    evaluate(m, quantity::comoving, &zz, &d, 1);
    evaluate(m, quantity::growth, &zz, &d, 1);
    evaluate(m, quantity::growth_rate, &zz, &d, 1);
  }, 3);
  std::printf("the same with three massive neutrinos: %.2f ms\n", 1e3 * three_setup);

  const model m = model::planck18();
  for (std::size_t q = 0; q < quantity_count(); ++q) evaluate(m, quantity(q), z.data(), out.data(), 64);
  const double comoving = best_of([&] { evaluate(m, quantity::comoving, z.data(), out.data(), n); });
  std::printf("comoving: %.2f ns per element\n", 1e9 * comoving / n);
  for (std::size_t q = 0; q < quantity_count(); ++q) {
    const double t = best_of([&] { evaluate(m, quantity(q), z.data(), out.data(), n); });
    std::printf("%-30s %6.2f ns  %5.2f x comoving\n", quantity_table()[q].name, 1e9 * t / n, t / comoving);
  }
  // The quantities formed from chi and S_k(chi), together in one pass and one after the
  // other, in Planck18 and in a closed model (where S_k is a sine per element).
  const quantity distances[] = {quantity::comoving,
                                quantity::comoving_over_1pz,
                                quantity::transverse_comoving,
                                quantity::angular_diameter,
                                quantity::luminosity,
                                quantity::distance_modulus,
                                quantity::comoving_volume,
                                quantity::kpc_proper_per_arcmin,
                                quantity::kpc_comoving_per_arcmin};
  constexpr std::size_t count = sizeof distances / sizeof distances[0];
  std::vector<std::vector<double>> several(count, std::vector<double>(n));
  std::vector<double*> outputs;
  for (std::vector<double>& v : several) outputs.push_back(v.data());
  model_parameters closed_parameters;
  closed_parameters.omega_de = 0.9;
  const model closed(closed_parameters);
  for (const model* each : {&m, &closed}) {
    const double together = best_of(
        [&] { evaluate_several(*each, distances, count, z.data(), outputs.data(), n); });
    const double apart = best_of([&] {
      for (std::size_t k = 0; k < count; ++k)
        evaluate(*each, distances[k], z.data(), outputs[k], n);
    });
    std::printf("%zu distance quantities (%s): together %.2f ns, one after the other %.2f ns "
                "per element (%.2f)\n",
                count, each == &m ? "Planck18" : "closed", 1e9 * together / n, 1e9 * apart / n,
                together / apart);
  }
  std::vector<double> near(n);
  for (std::size_t i = 0; i < n; ++i) near[i] = 0.5 * z[i];
  const double between =
      best_of([&] { angular_diameter_between(m, near.data(), z.data(), out.data(), n); });
  std::printf("%-30s %6.2f ns  %5.2f x comoving\n", "angular_diameter_between", 1e9 * between / n,
              between / comoving);
  for (std::size_t q = 0; q < quantity_count(); ++q) {
    if (!quantity_table()[q].invertible) continue;
    evaluate(m, quantity(q), z.data(), out.data(), n);
    const auto start = std::chrono::steady_clock::now();
    redshift_at(m, quantity(q), out.data(), back.data(), 64);
    const double fit = seconds_since(start);
    const double t = best_of([&] { redshift_at(m, quantity(q), out.data(), back.data(), n); });
    std::printf("inverse %-22s %6.2f ns  %5.2f x comoving (fits made in %.1f ms)\n",
                quantity_table()[q].name, 1e9 * t / n, t / comoving, 1e3 * fit);
  }
}
