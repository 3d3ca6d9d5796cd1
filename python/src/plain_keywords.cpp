#include "plain_keywords.h"

#include <pybind11/stl.h>

#include <array>
#include <stdexcept>
#include <utility>

#include "cosmology/model/model.h"
#include "typed_model.h"

namespace py = pybind11;

namespace {

// None leaves the default; a float (numpy's float64 is one) or an int (bool is not one) is
// read, as float() reads it; false for anything else.
bool read_real(py::handle value, double& into) {
  PyObject* o = value.ptr();
  if (o == Py_None) return true;
  if (PyFloat_Check(o)) {
    into = PyFloat_AS_DOUBLE(o);
    return true;
  }
  if (!PyLong_CheckExact(o)) return false;
  const double read = PyLong_AsDouble(o);
  if (read == -1.0 && PyErr_Occurred()) {  // beyond a double: the package's message
    PyErr_Clear();
    return false;
  }
  into = read;
  return true;
}

// None leaves the default; a tuple or a list of three reals is read.
bool read_masses(py::handle value, std::array<double, 3>& into) {
  PyObject* o = value.ptr();
  if (o == Py_None) return true;
  if (!PyTuple_CheckExact(o) && !PyList_CheckExact(o)) return false;
  if (PySequence_Fast_GET_SIZE(o) != static_cast<Py_ssize_t>(into.size())) return false;
  PyObject** items = PySequence_Fast_ITEMS(o);
  std::array<double, 3> read = into;
  for (std::size_t i = 0; i < read.size(); ++i)
    if (items[i] == Py_None || !read_real(items[i], read[i])) return false;
  into = read;
  return true;
}

class plain_keywords {
 public:
  explicit plain_keywords(fentra::model_parameters defaults) : defaults_(std::move(defaults)) {}

  // The TypedModel of these keywords, or None (above). omega_de is not read when flat.
  py::object model(bool flat, py::handle omega_m, py::handle omega_de, py::handle h,
                   py::handle w0, py::handle wa, py::handle t_cmb, py::handle n_eff,
                   py::handle m_nu, py::handle omega_b) const {
    fentra::model_parameters p = defaults_;
    const bool plain = read_real(omega_m, p.omega_m) && read_real(omega_de, p.omega_de) &&
                       read_real(h, p.h) && read_real(w0, p.w0) && read_real(wa, p.wa) &&
                       read_real(t_cmb, p.t_cmb) && read_real(n_eff, p.n_eff) &&
                       read_masses(m_nu, p.m_nu) && read_real(omega_b, p.omega_b);
    if (!plain) return py::none();
    try {
      return py::cast(made_model(p, flat));
    } catch (const std::invalid_argument&) {
      return py::none();
    }
  }

 private:
  fentra::model_parameters defaults_;
};

}  // namespace

void bind_plain_keywords(py::module_& m) {
  py::class_<plain_keywords>(m, "PlainKeywords",
                             "New models of plain keywords (python/src/plain_keywords.h).")
      .def(py::init([](double omega_m, double omega_de, double h, double w0, double wa,
                       double t_cmb, double n_eff, const std::array<double, 3>& m_nu) {
             fentra::model_parameters p =
                 parameters_of(omega_m, omega_de, h, w0, wa, t_cmb, n_eff, m_nu);
             p.omega_b = 0.0;  // not stated
             return plain_keywords(p);
           }),
           py::arg("omega_m"), py::arg("omega_de"), py::arg("h"), py::arg("w0"), py::arg("wa"),
           py::arg("t_cmb"), py::arg("n_eff"), py::arg("m_nu"),
           "The defaults of the keywords given as None.")
      .def("model", &plain_keywords::model, py::arg("flat"), py::arg("omega_m"),
           py::arg("omega_de"), py::arg("h"), py::arg("w0"), py::arg("wa"), py::arg("t_cmb"),
           py::arg("n_eff"), py::arg("m_nu"), py::arg("omega_b"),
           "The TypedModel of the keywords, or None where one is not a plain number or the "
           "core refuses the set.");
}
