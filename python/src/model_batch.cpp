#include "model_batch.h"

#include "typed_model.h"
#include "without_gil.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "cosmology/model/model.h"
#include "cosmology/quantities/batch.h"
#include "cosmology/quantities/quantity.h"

namespace py = pybind11;

namespace {

using double_array = py::array_t<double, py::array::c_style | py::array::forcecast>;

// K models, made at once (cosmology/quantities/batch.h).
struct model_batch {
  std::vector<fentra::model> models;
};

const double* row_of(const double_array& values, std::size_t count, const char* name) {
  if (values.ndim() != 1 || static_cast<std::size_t>(values.size()) != count)
    throw py::value_error(std::string(name) + ": expected " + std::to_string(count) + " values");
  return values.data();
}

unsigned thread_count(int threads) {
  if (threads < 0) throw py::value_error("threads must be at least 0 (0: every core)");
  return static_cast<unsigned>(threads);
}

// A long batch runs in slices, Python's signal handlers looked at between two, so that
// Ctrl-C stops it soon. The first slice holds first_models_per_thread models per thread;
// each next one twice as many while a slice takes less than half of slice_seconds: each
// slice's end has the threads wait for its last model and the next one's start wakes
// them, so a cheap model's batch takes few slices, a costly one's (an inverse's fits) stays
// stoppable within about a slice.
constexpr std::size_t first_models_per_thread = 32;
constexpr double slice_seconds = 0.02;

// work(first, count) over the models [0, total) in slices, without the GIL, raising what a
// signal handler raised (KeyboardInterrupt for Ctrl-C) between two slices.
template <class Work>
void in_model_slices_without_gil(std::size_t total, unsigned threads, Work work) {
  using clock = std::chrono::steady_clock;
  std::size_t slice = first_models_per_thread * fentra::batch_threads(threads, total);
  for (std::size_t first = 0; first < total;) {
    const std::size_t count = std::min(slice, total - first);
    const clock::time_point began = clock::now();
    without_gil([&] { work(first, count); });
    first += count;
    if (std::chrono::duration<double>(clock::now() - began).count() < 0.5 * slice_seconds)
      slice *= 2;
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  }
}

model_batch made(const double_array& omega_m, const double_array& omega_de,
                 const double_array& h, const double_array& w0, const double_array& wa,
                 const double_array& t_cmb, const double_array& n_eff,
                 const double_array& m_nu, bool flat, int threads) {
  const std::size_t count = static_cast<std::size_t>(omega_m.size());
  if (m_nu.ndim() != 2 || static_cast<std::size_t>(m_nu.shape(0)) != count || m_nu.shape(1) != 3)
    throw py::value_error("m_nu: expected " + std::to_string(count) + " x 3 masses");
  const double* columns[] = {row_of(omega_m, count, "omega_m"), row_of(omega_de, count, "omega_de"),
                             row_of(h, count, "h"),             row_of(w0, count, "w0"),
                             row_of(wa, count, "wa"),           row_of(t_cmb, count, "t_cmb"),
                             row_of(n_eff, count, "n_eff")};
  const double* masses = m_nu.data();
  std::vector<fentra::model_parameters> sets(count);
  for (std::size_t k = 0; k < count; ++k) {
    fentra::model_parameters& p = sets[k];
    p.omega_m = columns[0][k];
    p.omega_de = columns[1][k];
    p.h = columns[2][k];
    p.w0 = columns[3][k];
    p.wa = columns[4][k];
    p.t_cmb = columns[5][k];
    p.n_eff = columns[6][k];
    p.m_nu = {{masses[3 * k], masses[3 * k + 1], masses[3 * k + 2]}};
  }
  const unsigned used = thread_count(threads);
  model_batch batch;
  batch.models.reserve(count);
  in_model_slices_without_gil(count, used, [&](std::size_t first, std::size_t n) {
    std::vector<fentra::model> slice = fentra::make_models(sets.data(), first, n, flat, used);
    for (fentra::model& m : slice) batch.models.push_back(std::move(m));
  });
  return batch;
}

fentra::units length_units(bool h_units) {
  return h_units ? fentra::units::mpc_over_h : fentra::units::mpc;
}

double_array rows_result(const model_batch& batch, std::size_t n) {
  return double_array({batch.models.size(), n});
}

const double* one_dimensional(const double_array& values) {
  if (values.ndim() != 1) throw py::type_error("expected a one-dimensional array");
  return values.data();
}

double_array evaluate(const model_batch& batch, int quantity, const double_array& z, bool h_units,
                      bool today, int threads, int evaluation) {
  const fentra::quantity which = quantity_at(quantity);
  const double* in = one_dimensional(z);
  const std::size_t n = static_cast<std::size_t>(z.size());
  double_array result = rows_result(batch, n);
  double* out = result.mutable_data();
  const unsigned used = thread_count(threads);
  const fentra::evaluation_method method = evaluation_method_at(evaluation);
  const auto normalisation =
      today ? fentra::growth_normalisation::today : fentra::growth_normalisation::a;
  in_model_slices_without_gil(batch.models.size(), used, [&](std::size_t first, std::size_t k) {
    fentra::evaluate_batch(batch.models.data() + first, k, which, in, out + first * n, n, used,
                           length_units(h_units), normalisation, method);
  });
  return result;
}

double_array angular_diameter_between(const model_batch& batch, const double_array& z1,
                                      const double_array& z2, bool h_units, int threads) {
  const double* near = one_dimensional(z1);
  const double* far = one_dimensional(z2);
  if (z2.size() != z1.size()) throw py::value_error("z1 and z2 must have the same length");
  const std::size_t n = static_cast<std::size_t>(z1.size());
  double_array result = rows_result(batch, n);
  double* out = result.mutable_data();
  const unsigned used = thread_count(threads);
  in_model_slices_without_gil(batch.models.size(), used, [&](std::size_t first, std::size_t k) {
    fentra::angular_diameter_between_batch(batch.models.data() + first, k, near, far,
                                           out + first * n, n, used, length_units(h_units));
  });
  return result;
}

double_array redshift_at(const model_batch& batch, int quantity, const double_array& values,
                         bool h_units, int threads, int evaluation) {
  const fentra::quantity which = quantity_at(quantity);
  const fentra::evaluation_method method = evaluation_method_at(evaluation);
  if (!fentra::describe(which).invertible)
    throw py::value_error(std::string("redshift_at: ") + fentra::describe(which).name +
                          " has no inverse");
  const double* in = one_dimensional(values);
  const std::size_t n = static_cast<std::size_t>(values.size());
  double_array result = rows_result(batch, n);
  double* out = result.mutable_data();
  const unsigned used = thread_count(threads);
  in_model_slices_without_gil(batch.models.size(), used, [&](std::size_t first, std::size_t k) {
    fentra::redshift_at_batch(batch.models.data() + first, k, which, in, out + first * n, n,
                              used, length_units(h_units), method);
  });
  return result;
}

const char* form_name(fentra::transverse_form form) {
  switch (form) {
    case fentra::transverse_form::sine: return "closed";
    case fentra::transverse_form::hyperbolic_sine: return "open";
    default: return "flat";
  }
}

// One number of every model, as an array.
template <class Read>
double_array per_model(const model_batch& batch, Read read) {
  double_array result(batch.models.size());
  double* out = result.mutable_data();
  for (std::size_t k = 0; k < batch.models.size(); ++k) out[k] = read(batch.models[k]);
  return result;
}

}  // namespace

void bind_model_batch(py::module_& m) {
  py::class_<model_batch>(m, "ModelBatch",
                          "K typed models made at once in threads (cosmology/quantities/batch.h).")
      .def(py::init(&made), py::arg("omega_m"), py::arg("omega_de"), py::arg("h"), py::arg("w0"),
           py::arg("wa"), py::arg("t_cmb"), py::arg("n_eff"), py::arg("m_nu"), py::arg("flat"),
           py::arg("threads"),
           "flat=True: Omega_de closes each budget (omega_de is not read). A refused set "
           "raises ValueError starting \"parameter set k: \".")
      .def("__len__", [](const model_batch& batch) { return batch.models.size(); })
      .def("model", [](const model_batch& batch, std::size_t k) { return batch.models.at(k); },
           py::arg("k"), "The TypedModel of set k.")
      .def_property_readonly("omega_de", [](const model_batch& b) {
        return per_model(b, [](const fentra::model& x) { return x.parameters().omega_de; });
      })
      .def_property_readonly("omega_k", [](const model_batch& b) {
        return per_model(b, [](const fentra::model& x) { return x.omega_k(); });
      })
      .def_property_readonly("omega_gamma", [](const model_batch& b) {
        return per_model(b, [](const fentra::model& x) { return x.omega_gamma(); });
      })
      .def_property_readonly("omega_nu", [](const model_batch& b) {
        return per_model(b, [](const fentra::model& x) { return x.omega_nu(); });
      })
      .def_property_readonly("curvatures", [](const model_batch& b) {
        std::vector<std::string> names;
        for (const fentra::model& x : b.models) names.emplace_back(form_name(x.form()));
        return names;
      });

  m.def("batch_evaluate", &evaluate, py::arg("batch"), py::arg("quantity"), py::arg("z"),
        py::arg("h_units"), py::arg("today"), py::arg("threads"), py::arg("evaluation"),
        "Codes of the quantity and the evaluation as for evaluate.");
  m.def("batch_angular_diameter_between", &angular_diameter_between, py::arg("batch"),
        py::arg("z1"), py::arg("z2"), py::arg("h_units"), py::arg("threads"));
  m.def("batch_redshift_at", &redshift_at, py::arg("batch"), py::arg("quantity"),
        py::arg("values"), py::arg("h_units"), py::arg("threads"), py::arg("evaluation"),
        "Codes as for batch_evaluate.");
}
