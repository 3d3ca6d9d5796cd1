// The compiled half of the Python package fentracosmology, on contiguous one-dimensional
// float64 arrays and an mpi4py communicator: the typed model and its kernels for every call
// of the precise method (typed_model.h), the library's cosmology class for the table method
// and for the reference and timing helpers. The package's Python half checks and reshapes
// the arguments.
#include <mpi.h>
#include <mpi4py/mpi4py.h>
#include <pybind11/iostream.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <memory>
#include <string>

#include "cosmology/cosmology.h"
#include "cosmology/precise/model.h"
#include "evaluation.h"
#include "model_batch.h"
#include "plain_keywords.h"
#include "typed_model.h"
#include "without_gil.h"

namespace py = pybind11;

namespace {

using double_array = py::array_t<double, py::array::c_style>;

// The communicator of an mpi4py.MPI.Comm; MPI must be running.
MPI_Comm communicator_of(py::handle comm) {
  int initialized = 0, finalized = 0;
  MPI_Initialized(&initialized);
  MPI_Finalized(&finalized);
  if (!initialized || finalized)
    throw std::runtime_error("fentracosmology: MPI is not running (import mpi4py.MPI first)");
  if (!PyObject_TypeCheck(comm.ptr(), &PyMPIComm_Type))
    throw py::type_error("comm must be an mpi4py.MPI.Comm, not " +
                         std::string(py::str(py::type::handle_of(comm).attr("__name__"))));
  const MPI_Comm c = *PyMPIComm_Get(comm.ptr());
  if (c == MPI_COMM_NULL) throw py::value_error("comm is MPI.COMM_NULL");
  int inter = 0;
  MPI_Comm_test_inter(c, &inter);
  if (inter) throw py::type_error("comm must be an intracommunicator");
  return c;
}

// Where the library's messages go while it runs: Python's sys.stderr, line by line as the
// library writes and flushes them (a notebook shows them, pytest captures them).
std::unique_ptr<py::scoped_estream_redirect> messages_to_python() {
  py::object err = py::module_::import("sys").attr("stderr");
  if (err.is_none()) return nullptr;
  return std::make_unique<py::scoped_estream_redirect>(std::cerr, err);
}

// A call that makes no MPI call (the table growth). Each call builds its own table from the
// model's parameters, so threads convert at once without a guard here.
void run_without_gil(const cosmology& model, const request& r, const double* in, double* out,
                     std::size_t count) {
  in_slices_without_gil(count, [&](std::size_t first, std::size_t n) {
    evaluate_part(model, r, in + first, n, out + first);
  });
}

double_array run(cosmology& model, const request& r, const double_array& values,
                 py::handle comm) {
  if (values.ndim() != 1) throw py::type_error("expected a one-dimensional array");
  const MPI_Comm c = communicator_of(comm);
  const std::size_t count = static_cast<std::size_t>(values.size());
  double_array result(static_cast<py::ssize_t>(count));
  const double* in = values.data();
  double* out = result.mutable_data();
  if (!communicates(r)) {
    run_without_gil(model, r, in, out, count);
    return result;
  }
  // A call that communicates keeps the GIL: the library works on one global communicator,
  // so a second thread must not enter a call meanwhile. Its messages go to sys.stderr.
  const auto redirect = messages_to_python();
  evaluate(model, r, c, in, count, out);
  return result;
}

request distance_request(int distance_type, bool h_units, bool precise) {
  request r;
  r.what = request::quantity::distance;
  r.how = precise ? request::method::precise : request::method::table;
  r.distance_type = distance_type;
  r.h_units = h_units;
  return r;
}

request growth_request(bool today) {
  request r;
  r.what = request::quantity::growth;
  r.how = request::method::table;
  r.growth_today = today;
  return r;
}

request hubble_request() {
  request r;
  r.what = request::quantity::hubble;
  return r;
}

}  // namespace

PYBIND11_MODULE(_core, m) {
  if (import_mpi4py() < 0) throw py::error_already_set();
  m.doc() = "Compiled entry points of fentracosmology; use the package's Cosmology class.";
  m.attr("__version__") = FENTRA_VERSION;

  bind_typed_model(m);
  bind_model_batch(m);
  bind_plain_keywords(m);

  py::class_<cosmology>(m, "Model", "The library's cosmology parameters.")
      .def(py::init<>(), "The library's default model.")
      .def(py::init([](double omega_m, double omega_lambda, double h, int curvature_sign) {
             cosmology c;
             c.omega_matter = omega_m;
             c.omega_lambda = omega_lambda;
             c.h = h;
             c.curvature_sign = curvature_sign;
             return c;
           }),
           py::arg("omega_m"), py::arg("omega_lambda"), py::arg("h"), py::arg("curvature_sign"))
      .def_readonly("omega_m", &cosmology::omega_matter)
      .def_readonly("omega_lambda", &cosmology::omega_lambda)
      .def_readonly("h", &cosmology::h)
      .def_readonly("curvature_sign", &cosmology::curvature_sign)
      .def("earliest_scale_factor",
           [](const cosmology& c) {
             return without_gil([&] {
               return precise_model::of(c.omega_matter, c.omega_lambda)->earliest_scale_factor();
             });
           },
           "The smallest scale factor the model reaches going back from today: 0 after a big "
           "bang, the bounce's scale factor otherwise (Omega_m > 0 and finite parameters).");

  m.def("table_distance",
        [](cosmology& model, const double_array& z, int distance_type, bool h_units,
           py::handle comm) {
          return run(model, distance_request(distance_type, h_units, false), z, comm);
        },
        "The table method's distances: collective over comm.",
        py::arg("model"), py::arg("z"), py::arg("distance_type"), py::arg("h_units"),
        py::arg("comm"));
  m.def("table_growth",
        [](cosmology& model, const double_array& z, bool today, py::handle comm) {
          return run(model, growth_request(today), z, comm);
        },
        "The table method's growth factors: local, without the GIL.",
        py::arg("model"), py::arg("z"), py::arg("today"), py::arg("comm"));

  m.def("_hubble_on_attribute",
        [](cosmology& model, const double_array& z, py::handle comm) {
          const MPI_Comm c = communicator_of(comm);
          double_array result(z.size());
          evaluate_on_attribute(model, hubble_request(), c, z.data(),
                                static_cast<std::size_t>(z.size()), result.mutable_data());
          return result;
        },
        "H through the library's attribute form, on the parts laid out in one distributed "
        "attribute (collective; the reference the typed model's expansion rate is compared with).",
        py::arg("model"), py::arg("z"), py::arg("comm"));
  m.def("_time_distance_call",
        [](cosmology& model, const double_array& z, int distance_type, bool h_units,
           bool precise, py::handle comm) {
          const MPI_Comm c = communicator_of(comm);
          const double* in = z.data();
          const std::size_t count = static_cast<std::size_t>(z.size());
          return time_library_call(model, distance_request(distance_type, h_units, precise), c,
                                   in, count);
        },
        "Seconds the library's distance call alone takes on the laid-out parts (benchmarks).",
        py::arg("model"), py::arg("z"), py::arg("distance_type"), py::arg("h_units"),
        py::arg("precise"), py::arg("comm"));
}
