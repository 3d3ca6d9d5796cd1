#include "typed_model.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <array>
#include <map>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "cosmology/model/class_parameters.h"
#include "cosmology/model/model.h"
#include "cosmology/quantities/background_functions.h"
#include "cosmology/quantities/kernels.h"
#include "cosmology/quantities/quantity.h"
#include "without_gil.h"

namespace py = pybind11;

namespace {

using double_array = py::array_t<double, py::array::c_style>;

fentra::curvature curvature_named(const std::string& name) {
  if (name == "auto") return fentra::curvature::automatic;
  if (name == "flat") return fentra::curvature::flat;
  if (name == "closed") return fentra::curvature::closed;
  if (name == "open") return fentra::curvature::open;
  throw std::invalid_argument("curvature \"" + name + "\": must be auto, flat, closed or open");
}

const char* form_name(fentra::transverse_form form) {
  switch (form) {
    case fentra::transverse_form::sine: return "closed";
    case fentra::transverse_form::hyperbolic_sine: return "open";
    default: return "flat";
  }
}

// A massive species as Python states it: (mass in eV, T / T_CMB, degeneracy).
using species_tuple = std::tuple<double, double, double>;


// The species form: n_ur massless species beside the massive ones.
void state_species(fentra::model_parameters& p, double n_ur,
                   const std::vector<species_tuple>& ncdm) {
  p.neutrinos = fentra::neutrino_form::species;
  p.n_ur = n_ur;
  for (const species_tuple& s : ncdm)
    p.ncdm.push_back({std::get<0>(s), std::get<1>(s), std::get<2>(s)});
}

}  // namespace

fentra::model_parameters parameters_of(double omega_m, double omega_de, double h, double w0,
                                       double wa, double t_cmb, double n_eff,
                                       const std::array<double, 3>& m_nu,
                                       const std::string& curvature) {
  fentra::model_parameters p;
  p.omega_m = omega_m;
  p.omega_de = omega_de;
  p.h = h;
  p.w0 = w0;
  p.wa = wa;
  p.t_cmb = t_cmb;
  p.n_eff = n_eff;
  p.m_nu = m_nu;
  p.transverse = curvature_named(curvature);
  return p;
}

fentra::model made_model(const fentra::model_parameters& p, bool flat) {
  return flat ? fentra::model::flat(p) : fentra::model(p);
}

namespace {

// Every parameter of a set, by the names of Python's keywords.
py::dict parameters_dict(const fentra::model_parameters& p) {
  py::dict d;
  d["omega_m"] = p.omega_m;
  d["omega_de"] = p.omega_de;
  d["h"] = p.h;
  d["w0"] = p.w0;
  d["wa"] = p.wa;
  d["t_cmb"] = p.t_cmb;
  d["n_eff"] = p.n_eff;
  d["m_nu"] = py::make_tuple(p.m_nu[0], p.m_nu[1], p.m_nu[2]);
  d["omega_b"] = p.omega_b;
  d["species"] = p.neutrinos == fentra::neutrino_form::species;
  d["n_ur"] = p.n_ur;
  py::list ncdm;
  for (const fentra::massive_neutrino& n : p.ncdm)
    ncdm.append(py::make_tuple(n.mass, n.temperature, n.degeneracy));
  d["ncdm"] = py::tuple(ncdm);
  d["effective_species"] = fentra::effective_species(p);
  return d;
}

py::dict model_parameters_dict(const fentra::model& model) {
  return parameters_dict(model.parameters());
}

}  // namespace

namespace {

// The evaluation methods by their Python names; a method's code is its row.
struct named_evaluation {
  const char* name;
  fentra::evaluation_method method;
};
constexpr named_evaluation evaluations[] = {
    {"fitted", fentra::evaluation_method::fitted},
    {"integrated", fentra::evaluation_method::integrated},
    {"auto", fentra::evaluation_method::automatic},
};
constexpr int evaluation_count = sizeof evaluations / sizeof evaluations[0];

py::tuple evaluation_names() {
  py::tuple names(evaluation_count);
  for (int i = 0; i < evaluation_count; ++i) names[i] = evaluations[i].name;
  return names;
}

}  // namespace

fentra::evaluation_method evaluation_method_at(int code) {
  if (code < 0 || code >= evaluation_count)
    throw py::value_error("no evaluation method of code " + std::to_string(code));
  return evaluations[code].method;
}

fentra::quantity quantity_at(int code) {
  if (code < 0 || static_cast<std::size_t>(code) >= fentra::quantity_count())
    throw py::value_error("no quantity of code " + std::to_string(code));
  return fentra::quantity_table()[code].which;
}

namespace {

fentra::units length_units(bool h_units) {
  return h_units ? fentra::units::mpc_over_h : fentra::units::mpc;
}

double_array one_dimensional_result(const double_array& values) {
  if (values.ndim() != 1) throw py::type_error("expected a one-dimensional array");
  return double_array(values.size());
}

fentra::growth_normalisation normalisation_of(bool today) {
  return today ? fentra::growth_normalisation::today : fentra::growth_normalisation::a;
}

// The quantity and the evaluation method come as codes (their index in the quantity table
// and in evaluation_names): a new model's first call is a few microseconds, and reading
// names would cost a tenth of it.
double_array evaluate(const fentra::model& model, int quantity, const double_array& z,
                      bool h_units, bool today, int evaluation) {
  const fentra::quantity which = quantity_at(quantity);
  const fentra::evaluation_method method = evaluation_method_at(evaluation);
  double_array result = one_dimensional_result(z);
  const double* in = z.data();
  double* out = result.mutable_data();
  in_slices_without_gil(static_cast<std::size_t>(z.size()), [&](std::size_t first, std::size_t n) {
    fentra::evaluate(model, which, in + first, out + first, n, length_units(h_units),
                     normalisation_of(today), method);
  });
  return result;
}

// One redshift, the same call as for an array of one (so the same bits), without an array
// made for it.
double evaluate_one(const fentra::model& model, int quantity, double z, bool h_units,
                    bool today, int evaluation) {
  const fentra::quantity which = quantity_at(quantity);
  const fentra::evaluation_method method = evaluation_method_at(evaluation);
  double out = 0.0;
  in_slices_without_gil(1, [&](std::size_t, std::size_t) {
    fentra::evaluate(model, which, &z, &out, 1, length_units(h_units), normalisation_of(today),
                     method);
  });
  return out;
}

double_array angular_diameter_between(const fentra::model& model, const double_array& z1,
                                      const double_array& z2, bool h_units) {
  double_array result = one_dimensional_result(z1);
  if (z2.ndim() != 1 || z2.size() != z1.size())
    throw py::value_error("z1 and z2 must have the same length");
  const double* near = z1.data();
  const double* far = z2.data();
  double* out = result.mutable_data();
  in_slices_without_gil(static_cast<std::size_t>(z1.size()), [&](std::size_t first, std::size_t n) {
    fentra::angular_diameter_between(model, near + first, far + first, out + first, n,
                                     length_units(h_units));
  });
  return result;
}

// The quantities redshift_at inverts, named as the table names them: "comoving, luminosity".
std::string invertible_names() {
  std::string names;
  for (std::size_t i = 0; i < fentra::quantity_count(); ++i) {
    const fentra::quantity_description& d = fentra::quantity_table()[i];
    if (!d.invertible) continue;
    names += (names.empty() ? "" : ", ") + std::string(d.name);
  }
  return names;
}

// Refused before any value is read, as ValueError.
void require_invertible(fentra::quantity which) {
  const fentra::quantity_description& d = fentra::describe(which);
  if (!d.invertible)
    throw py::value_error(std::string("redshift_at: ") + d.name +
                          " has no inverse; the invertible quantities are " + invertible_names());
}

double_array redshift_at(const fentra::model& model, int quantity, const double_array& values,
                         bool h_units, int evaluation) {
  const fentra::quantity which = quantity_at(quantity);
  require_invertible(which);
  const fentra::evaluation_method method = evaluation_method_at(evaluation);
  double_array result = one_dimensional_result(values);
  const double* in = values.data();
  double* out = result.mutable_data();
  in_slices_without_gil(static_cast<std::size_t>(values.size()),
                        [&](std::size_t first, std::size_t n) {
                          fentra::redshift_at(model, which, in + first, out + first, n,
                                              length_units(h_units), method);
                        });
  return result;
}

// The density parameters (rows: matter, curvature, dark energy, photons, neutrinos).
py::array_t<double> density_parameters(const fentra::model& model, const double_array& z) {
  if (z.ndim() != 1) throw py::type_error("expected a one-dimensional array");
  const std::size_t n = static_cast<std::size_t>(z.size());
  py::array_t<double> result({fentra::density_component_count, n});
  double* base = result.mutable_data();
  const double* in = z.data();
  in_slices_without_gil(n, [&](std::size_t first, std::size_t count) {
    double* columns[fentra::density_component_count];
    for (std::size_t k = 0; k < fentra::density_component_count; ++k)
      columns[k] = base + k * n + first;
    fentra::density_parameters(model, in + first, columns, count);
  });
  return result;
}

// dark_energy_scale or absorption_distance.
double_array background_function(const fentra::model& model, const std::string& name,
                                 const double_array& z) {
  using kernel = void (*)(const fentra::model&, const double*, double*, std::size_t);
  kernel f = nullptr;
  if (name == "dark_energy_scale") f = &fentra::dark_energy_scale;
  if (name == "absorption_distance") f = &fentra::absorption_distance;
  if (f == nullptr) throw py::value_error("no background function \"" + name + "\"");
  double_array result = one_dimensional_result(z);
  const double* in = z.data();
  double* out = result.mutable_data();
  in_slices_without_gil(static_cast<std::size_t>(z.size()), [&](std::size_t first, std::size_t n) {
    f(model, in + first, out + first, n);
  });
  return result;
}

// The model CLASS's keys state (values as text, as CLASS reads them): the parameters and
// whether the model is flat.
py::dict class_parameters(const std::map<std::string, std::string>& keys) {
  const fentra::stated_model stated = fentra::from_class(keys);
  py::dict d = parameters_dict(stated.parameters);
  d["flat"] = stated.flat;
  return d;
}

py::list quantity_rows() {
  py::list rows;
  for (std::size_t i = 0; i < fentra::quantity_count(); ++i) {
    const fentra::quantity_description& d = fentra::quantity_table()[i];
    py::dict row;
    row["name"] = d.name;
    row["unit"] = d.unit;
    row["unit_over_h"] = d.unit_over_h;
    row["meaning"] = d.meaning;
    row["invertible"] = d.invertible;
    rows.append(row);
  }
  return rows;
}

}  // namespace

void bind_typed_model(py::module_& m) {
  py::class_<fentra::model>(m, "TypedModel",
                            "A model with every parameter (cosmology/model/model.h), fitted.")
      .def(py::init([](double omega_m, double omega_de, double h, double w0, double wa,
                       double t_cmb, double n_eff, const std::array<double, 3>& m_nu,
                       const std::string& curvature, bool flat, double omega_b, bool species,
                       double n_ur, const std::vector<species_tuple>& ncdm) {
             fentra::model_parameters p =
                 parameters_of(omega_m, omega_de, h, w0, wa, t_cmb, n_eff, m_nu, curvature);
             p.omega_b = omega_b;
             if (species) state_species(p, n_ur, ncdm);
             return made_model(p, flat);
           }),
           py::arg("omega_m"), py::arg("omega_de"), py::arg("h"), py::arg("w0"), py::arg("wa"),
           py::arg("t_cmb"), py::arg("n_eff"), py::arg("m_nu"), py::arg("curvature"),
           py::arg("flat"), py::arg("omega_b") = 0.0, py::arg("species") = false,
           py::arg("n_ur") = 0.0, py::arg("ncdm") = std::vector<species_tuple>{},
           "flat=True: Omega_de closes the budget (omega_de and curvature are not read); "
           "species=True: n_ur massless neutrino species beside ncdm's (mass eV, T / T_CMB, "
           "degeneracy), n_eff and m_nu not read.")
      .def_static("preset",
                  [](const std::string& name) {
                    return without_gil([&] { return fentra::model::preset(name); });
                  },
                  py::arg("name"))
      .def_property_readonly("parameters", &model_parameters_dict)
      // Its dark energy alone, without the dict of every parameter a new model would build.
      .def_property_readonly("omega_de",
                             [](const fentra::model& model) { return model.parameters().omega_de; })
      .def_property_readonly("omega_gamma", &fentra::model::omega_gamma)
      .def_property_readonly("omega_nu", &fentra::model::omega_nu)
      .def_property_readonly("omega_k", &fentra::model::omega_k)
      .def_property_readonly("curvature",
                             [](const fentra::model& model) { return form_name(model.form()); })
      .def_property_readonly("made_flat", &fentra::model::made_flat)
      .def_property_readonly("cosmological_constant_only",
                             &fentra::model::cosmological_constant_only);

  m.def("class_parameters", &class_parameters, py::arg("keys"),
        "The model CLASS's keys state: its parameters and whether it is flat.");
  m.def("density_parameters", &density_parameters, py::arg("model"), py::arg("z"));
  m.def("background_function", &background_function, py::arg("model"), py::arg("name"),
        py::arg("z"));
  m.def("critical_density", &fentra::critical_density, py::arg("h"),
        "3 H0^2 / (8 pi G) in kg / m^3.");
  m.def("quantity_table", &quantity_rows,
        "The quantities the models compute: name, unit (and with Mpc/h), meaning, invertible.");
  m.attr("EVALUATIONS") = evaluation_names();
  m.def("evaluate", &evaluate, py::arg("model"), py::arg("quantity"), py::arg("z"),
        py::arg("h_units"), py::arg("today"), py::arg("evaluation"),
        "quantity: its index in quantity_table(); evaluation: its index in EVALUATIONS.");
  m.def("evaluate_one", &evaluate_one, py::arg("model"), py::arg("quantity"), py::arg("z"),
        py::arg("h_units"), py::arg("today"), py::arg("evaluation"),
        "evaluate of one redshift, as a float.");
  m.def("angular_diameter_between", &angular_diameter_between, py::arg("model"), py::arg("z1"),
        py::arg("z2"), py::arg("h_units"));
  m.def("redshift_at", &redshift_at, py::arg("model"), py::arg("quantity"), py::arg("values"),
        py::arg("h_units"), py::arg("evaluation"), "Codes as for evaluate.");
}
