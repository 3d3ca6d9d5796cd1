#ifndef FENTRA_PYTHON_WITHOUT_GIL_H
#define FENTRA_PYTHON_WITHOUT_GIL_H

#include <pybind11/pybind11.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <type_traits>

// Takes back the GIL given up by PyEval_SaveThread. Taking it while the interpreter
// finalizes ends the thread by pthread_exit, whose unwinding std::terminate()s inside a
// destructor (as pybind11's gil_scoped_release takes it back): a daemon thread inside a
// call at exit aborted the process. Such a thread, its call done, waits for the process to
// end instead, never back into Python (as later Pythons have it).
inline void take_gil_back(PyThreadState* state) {
#if PY_VERSION_HEX >= 0x030D0000
  const bool finalizing = Py_IsFinalizing();
#else
  const bool finalizing = _Py_IsFinalizing();
#endif
  if (finalizing)
    for (;;) ::pause();
  PyEval_RestoreThread(state);
}

// work() without the GIL, its result returned; the GIL taken back outside any destructor.
template <class Work>
decltype(auto) without_gil(Work&& work) {
  PyThreadState* state = PyEval_SaveThread();
  auto run = [&]() -> decltype(auto) {
    try {
      return work();
    } catch (...) {
      take_gil_back(state);
      throw;
    }
  };
  if constexpr (std::is_void_v<decltype(run())>) {
    run();
    take_gil_back(state);
  } else {
    auto result = run();
    take_gil_back(state);
    return result;
  }
}

// Elements converted between two looks at Python's signal handlers: about a millisecond
// of work, so Ctrl-C stops a long call at once, while the GIL is taken back rarely enough
// to cost nothing and to let other threads convert meanwhile.
constexpr std::size_t elements_per_slice = std::size_t(1) << 17;

// convert(first, n) over [0, count) in slices, without the GIL, raising what a signal
// handler raised (KeyboardInterrupt for Ctrl-C) after each slice: a call of one slice
// (every small one) gives the GIL up and takes it back once. For calls that make no MPI
// call and touch no Python object.
template <class Convert>
void in_slices_without_gil(std::size_t count, Convert convert) {
  for (std::size_t first = 0; first < count; first += elements_per_slice) {
    without_gil([&] { convert(first, std::min(elements_per_slice, count - first)); });
    if (PyErr_CheckSignals() != 0) throw pybind11::error_already_set();
  }
}

#endif
