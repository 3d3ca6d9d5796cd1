"""Cosmological distances, growth factors and expansion rates for numpy arrays.

The calculations are those of libfentracosmology. Every function takes an array-like of
float64 or float32 redshifts of any shape (or a Python float) and returns float64 of the
same shape (a float for a scalar). Under ``mpiexec`` each rank passes its own local part,
of any length, and gets back the results for that part, as if the parts were laid out one
after another in rank order in one distributed array: each element's result is the same
whatever the layout, so distances, growth factors and growth rates are computed on each
rank's part where it lies (the table method's distances first agree on the range all parts
cover), and ``hubble`` lays the parts out in one distributed array. Every function is
collective over ``comm`` (default ``MPI.COMM_WORLD``): all of its ranks call it, in the same
order. Plain ``python3`` runs as a single process.
A call holds the GIL throughout: the library works on one global communicator.

Two methods compute distances and growth factors:

- ``method="precise"`` (the default): speed of light 299792.458 km/s, the value astropy
  uses; the integrals are fitted once per parameter set on fixed grids in sqrt(a) and hold
  to about 1e-12. Each element's value depends on its own redshift alone.
- ``method="table"``: the library's table method, speed of light 300000 km/s: 1000 running
  sums over the range of scale factors the whole data cover (distances; about 1e-4
  relative, up to 1e-3 at z < 1e-3 or z > 100) or 10001 sums from a = 0 to 1 (growth;
  about 2e-4 below z = 1, worse beyond), one linear interpolation per element.

Redshifts that are NaN, infinite or at most -1 give NaN.

    >>> import numpy as np, fentracosmology as fc
    >>> c = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
    >>> d = c.luminosity_distance(np.linspace(0, 3, 7), units="Mpc")
"""

import math
import numbers
import os

# Open MPI's default one-sided component cannot create a window in a job of one process
# (plain python3, no mpiexec); its UCX component can. It must be chosen before MPI starts.
os.environ.setdefault("OMPI_MCA_osc", "ucx")

from mpi4py import MPI  # noqa: E402  (starts MPI; mpi4py finalizes it at exit)
import numpy as np  # noqa: E402

from . import _core  # noqa: E402


def _check_windows():
    # The library keeps its data in MPI windows and does not check that they were made: an
    # MPI that cannot make them would give silently wrong numbers, so refuse to load.
    try:
        window = MPI.Win.Create(np.zeros(1), comm=MPI.COMM_SELF)
    except MPI.Exception as error:
        raise ImportError(
            f"fentracosmology: this MPI cannot create a one-sided window ({error}). With "
            "Open MPI, set OMPI_MCA_osc=ucx in the environment before MPI starts (before "
            "the first import of mpi4py.MPI), or import fentracosmology first") from None
    window.Free()


_check_windows()

__version__ = _core.__version__
__all__ = ["Cosmology", "__version__"]

_METHODS = {"precise": True, "table": False}  # c = 299792.458 and 300000 km/s
_UNITS = {"Mpc/h": True, "Mpc": False}  # h_units flag of the library
_NORMALISATIONS = {"a": False, "today": True}
_CURVATURE_SIGNS = {"flat": 0, "closed": 1, "open": -1}
# |Omega_k| below this counts as flat for curvature="auto": 1 - 0.3 - 0.7 is 5.6e-17, not 0.
_FLAT_TOLERANCE = 1e-12


def _choice(name, value, choices):
    if not isinstance(value, str) or value not in choices:
        allowed = ", ".join(repr(c) for c in choices)
        raise ValueError(f"{name} must be one of {allowed}, not {value!r}")
    return choices[value]


def _real_parameter(name, value):
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a real number, not {type(value).__name__}")
    value = float(value)
    if not math.isfinite(value):
        raise ValueError(f"{name} must be finite, not {value}")
    return value


def _communicator(comm):
    if comm is None:
        return MPI.COMM_WORLD
    if not isinstance(comm, MPI.Comm):
        raise TypeError(f"comm must be an mpi4py.MPI.Comm, not {type(comm).__name__}")
    return comm


def _as_values(values, what):
    """A flat contiguous float64 copy or view of values, and how to give results back."""
    if isinstance(values, (str, bytes)):
        raise TypeError(f"{what} must be float64 or float32 numbers, not {type(values).__name__}")
    array = np.asarray(values)
    if array.dtype.kind != "f" or array.dtype.itemsize not in (4, 8):  # either byte order
        raise TypeError(
            f"{what} must be float64 or float32 numbers, not {array.dtype} "
            f"(convert with numpy.asarray(..., dtype=float) if that is what you mean)")
    flat = np.ascontiguousarray(array, dtype=np.float64).reshape(-1)
    return flat, array.shape


def _shaped(result, shape):
    if shape == ():
        return float(result[0])
    return result.reshape(shape)


class Cosmology:
    """A Friedmann-Robertson-Walker model: matter, a cosmological constant and curvature.

    Parameters (defaults: the library's, Omega_m = 0.27, Omega_Lambda = 0.73, h = 0.71):

    omega_m, omega_lambda
        Density parameters today; Omega_k = 1 - Omega_m - Omega_Lambda.
    h
        H0 / (100 km/s/Mpc); used only for distances in Mpc.
    curvature
        "auto" (from the sign of Omega_k, flat when |Omega_k| < 1e-12), "flat", "closed"
        (Omega_k < 0, sine form of the transverse distance) or "open" (Omega_k > 0,
        hyperbolic sine). A named curvature must agree with Omega_k.

    The parameters are read-only: make a new Cosmology for another model.
    """

    _library_defaults = _core.Model()

    def __init__(self, omega_m=_library_defaults.omega_m,
                 omega_lambda=_library_defaults.omega_lambda,
                 h=_library_defaults.h, curvature="auto"):
        omega_m = _real_parameter("omega_m", omega_m)
        omega_lambda = _real_parameter("omega_lambda", omega_lambda)
        h = _real_parameter("h", h)
        if not h > 0:
            raise ValueError(f"h must be positive, not {h}")
        omega_k = (1.0 - omega_m) - omega_lambda
        sign = self._curvature_sign(curvature, omega_k)
        self._model = _core.Model(omega_m, omega_lambda, h, sign)
        self._omega_k = omega_k

    @staticmethod
    def _curvature_sign(curvature, omega_k):
        choices = dict(_CURVATURE_SIGNS, auto=None)
        sign = _choice("curvature", curvature, choices)
        implied = 0 if abs(omega_k) < _FLAT_TOLERANCE else (1 if omega_k < 0 else -1)
        if sign is not None and sign != implied:
            raise ValueError(f"curvature={curvature!r} does not match Omega_k = {omega_k!r}")
        return implied

    omega_m = property(lambda self: self._model.omega_m, doc="Matter density parameter.")
    omega_lambda = property(lambda self: self._model.omega_lambda,
                            doc="Cosmological-constant density parameter.")
    h = property(lambda self: self._model.h, doc="Dimensionless Hubble constant.")
    omega_k = property(lambda self: self._omega_k,
                       doc="Curvature density parameter, 1 - Omega_m - Omega_Lambda.")
    curvature_sign = property(lambda self: self._model.curvature_sign,
                              doc="0 flat, +1 closed (sine), -1 open (hyperbolic sine).")

    def __repr__(self):
        return (f"Cosmology(omega_m={self.omega_m!r}, omega_lambda={self.omega_lambda!r}, "
                f"h={self.h!r}, curvature={self._curvature_name()!r})")

    def _curvature_name(self):
        return {0: "flat", 1: "closed", -1: "open"}[self.curvature_sign]

    def _distance(self, z, distance_type, units, method, comm):
        h_units = _choice("units", units, _UNITS)
        precise = _choice("method", method, _METHODS)
        flat, shape = _as_values(z, "redshifts")
        result = _core.distance(self._model, flat, distance_type, h_units, precise,
                                _communicator(comm))
        return _shaped(result, shape)

    def comoving_distance(self, z, *, units="Mpc/h", method="precise", comm=None):
        """Line-of-sight comoving distance D_C(z) = c * integral_0^z dz' / H(z').

        units: "Mpc/h" (default, h^-1 Mpc) or "Mpc".
        method: "precise" (default; c = 299792.458 km/s) or "table" (the library's table
        method, c = 300000 km/s).
        comm: an mpi4py communicator (default MPI.COMM_WORLD); collective over it.
        """
        return self._distance(z, 0, units, method, comm)

    def comoving_over_1pz(self, z, *, units="Mpc/h", method="precise", comm=None):
        """Line-of-sight comoving distance divided by (1 + z), whatever the curvature.

        Keywords as for comoving_distance: units "Mpc/h" (default) or "Mpc"; method
        "precise" (c = 299792.458 km/s, default) or "table" (c = 300000 km/s); comm.
        """
        return self._distance(z, 1, units, method, comm)

    def angular_diameter_distance(self, z, *, units="Mpc/h", method="precise", comm=None):
        """Angular-diameter distance D_A = D_M / (1 + z), D_M the transverse comoving distance.

        Keywords as for comoving_distance: units "Mpc/h" (default) or "Mpc"; method
        "precise" (c = 299792.458 km/s, default) or "table" (c = 300000 km/s); comm.
        """
        return self._distance(z, 2, units, method, comm)

    def luminosity_distance(self, z, *, units="Mpc/h", method="precise", comm=None):
        """Luminosity distance D_L = D_M (1 + z), D_M the transverse comoving distance.

        Keywords as for comoving_distance: units "Mpc/h" (default) or "Mpc"; method
        "precise" (c = 299792.458 km/s, default) or "table" (c = 300000 km/s); comm.
        """
        return self._distance(z, 3, units, method, comm)

    def growth(self, z, *, normalisation="a", method="precise", comm=None):
        """Linear growth factor D(z) = 2.5 Omega_m E(a) integral_0^a da' / (a' E(a'))^3.

        normalisation: "a" (default; D -> a early, so D = a for Omega_m = 1) or "today"
        (D(0) = 1).
        method: "precise" (default) or "table" (the library's 10001-entry table, where
        -1 < z <= 0 gives today's value). No speed of light enters.
        comm: an mpi4py communicator (default MPI.COMM_WORLD); collective over it.
        """
        today = _choice("normalisation", normalisation, _NORMALISATIONS)
        precise = _choice("method", method, _METHODS)
        flat, shape = _as_values(z, "redshifts")
        return _shaped(_core.growth(self._model, flat, today, precise, _communicator(comm)),
                       shape)

    def growth_rate(self, z, *, comm=None):
        """Linear growth rate f(z) = d ln D / d ln a, dimensionless (precise method).

        comm: an mpi4py communicator (default MPI.COMM_WORLD); collective over it.
        """
        flat, shape = _as_values(z, "redshifts")
        return _shaped(_core.growth_rate(self._model, flat, _communicator(comm)), shape)

    def hubble(self, z, *, comm=None):
        """Expansion rate H(z) = 100 E(z), in h km/s/Mpc (km/s/Mpc for h = 1).

        Computed by the library over a distributed array of scale factors 1 / (1 + z).
        comm: an mpi4py communicator (default MPI.COMM_WORLD); collective over it.
        """
        flat, shape = _as_values(z, "redshifts")
        return _shaped(_core.hubble(self._model, flat, _communicator(comm)), shape)

    def redshift_at_distance(self, d, *, units="Mpc/h", comm=None):
        """The redshift whose comoving distance is d: the inverse of comoving_distance.

        units: "Mpc/h" (default) or "Mpc", of d. Precise method, c = 299792.458 km/s.
        Distances that are negative, NaN, or at or beyond the particle horizon give NaN.
        comm: an mpi4py communicator (default MPI.COMM_WORLD); collective over it.
        """
        h_units = _choice("units", units, _UNITS)
        flat, shape = _as_values(d, "distances")
        return _shaped(_core.redshift_at_distance(self._model, flat, h_units,
                                                  _communicator(comm)), shape)
