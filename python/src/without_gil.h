#ifndef FENTRA_PYTHON_WITHOUT_GIL_H
#define FENTRA_PYTHON_WITHOUT_GIL_H

#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstddef>

// Elements converted between two looks at Python's signal handlers: about a millisecond
// of work, so Ctrl-C stops a long call at once, while the GIL is taken back rarely enough
// to cost nothing and to let other threads convert meanwhile.
constexpr std::size_t elements_per_slice = std::size_t(1) << 17;

// convert(first, n) over [0, count) in slices, without the GIL, raising what a signal
// handler raised (KeyboardInterrupt for Ctrl-C) between two slices. After the last slice
// the interpreter runs the handlers itself, on its next instruction: a call of one slice
// (every small one) takes the GIL back once. For calls that make no MPI call and touch no
// Python object.
template <class Convert>
void in_slices_without_gil(std::size_t count, Convert convert) {
  const pybind11::gil_scoped_release released;
  for (std::size_t first = 0; first < count; first += elements_per_slice) {
    if (first > 0) {
      const pybind11::gil_scoped_acquire acquired;
      if (PyErr_CheckSignals() != 0) throw pybind11::error_already_set();
    }
    convert(first, std::min(elements_per_slice, count - first));
  }
}

#endif
