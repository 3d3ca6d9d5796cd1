"""Cosmological distances, growth factors and expansion rates for numpy arrays.

The calculations are those of libfentracosmology. Every function takes redshifts as an
array-like of any shape: float64 or float32 (either byte order), integers (converted to
float64, also Python ints, lists and ranges), a Python float, a numpy masked array (masked
elements are not computed and come back masked) or an astropy Quantity (dimensionless for
redshifts; any other unit raises astropy.units.UnitTypeError). Plain numbers give float64
of the same shape (a float for a scalar); a Quantity gives a Quantity: distances in Mpc,
or in Mpc / littleh (astropy.cosmology.units) for units="Mpc/h", expansion rates in
littleh km / (s Mpc), growth dimensionless. Complex, str, bool, None and object values
raise TypeError.

Under ``mpiexec`` each rank passes its own local part, of any length, and gets back the
results for that part, as if the parts were laid out one after another in rank order in
one distributed array: each element's result is the same whatever the layout. Only the
table method's distances communicate (the table covers the range all parts cover): that
call is collective over ``comm`` (default ``MPI.COMM_WORLD``), all of its ranks call it,
in the same order, and before its first message the ranks agree on whether every part is
valid, so that a bad part on one rank raises the same error on every rank. Every other
call is local to its process and ignores ``comm`` beyond checking it. Plain ``python3``
runs as a single process.

Calls that do not communicate release the GIL: threads (and dask's threaded scheduler)
convert at once. Long calls look at Python's signal handlers every 2^17 elements, so Ctrl-C
stops them at once and leaves the module usable. Models are immutable, compare and hash by
their parameters, and pickle (for multiprocessing).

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

import os

# Open MPI's default one-sided component cannot create a window in a job of one process
# (plain python3, no mpiexec); its UCX component can. It must be chosen before MPI starts:
# where mpi4py started MPI before, only the calls that make windows need it, and they say so.
os.environ.setdefault("OMPI_MCA_osc", "ucx")

from mpi4py import MPI  # noqa: E402  (starts MPI; mpi4py finalizes it at exit)

from . import _core  # noqa: E402
from . import _collective, _parameters, _values  # noqa: E402

__version__ = _core.__version__
__all__ = ["Cosmology", "__version__"]

_METHODS = {"precise": True, "table": False}  # c = 299792.458 and 300000 km/s
_NORMALISATIONS = {"a": False, "today": True}


def _choice(name, value, choices):
    if not isinstance(value, str) or value not in choices:
        allowed = ", ".join(repr(c) for c in choices)
        raise ValueError(f"{name} must be one of {allowed}, not {value!r}")
    return choices[value]


def _rebuild(cls, arguments):
    return cls(**arguments)


class Cosmology:
    """A Friedmann-Robertson-Walker model: matter, a cosmological constant and curvature.

    Parameters (defaults: the library's, Omega_m = 0.27, Omega_Lambda = 0.73, h = 0.71),
    each checked here (ValueError or TypeError naming it):

    omega_m
        Matter density parameter today, > 0.
    omega_lambda (also omega_de)
        Cosmological-constant density parameter today; Omega_k = 1 - Omega_m - Omega_Lambda.
        Models that have no big bang (closed models that bounce) are refused.
    h
        H0 / (100 km/s/Mpc), 0 < h <= 10; used only for distances in Mpc.
    curvature
        "auto" (from the sign of Omega_k, flat when |Omega_k| < 1e-12), "flat", "closed"
        (Omega_k < 0, sine form of the transverse distance) or "open" (Omega_k > 0,
        hyperbolic sine). A named curvature must agree with Omega_k.

    The parameters are read-only: make a new Cosmology for another model. Two models with
    the same parameters are equal and hash alike; models pickle and copy.
    """

    _library_defaults = _core.Model()
    _DEFAULTS = {"omega_m": _library_defaults.omega_m,
                 "omega_lambda": _library_defaults.omega_lambda,
                 "h": _library_defaults.h}

    def __init__(self, omega_m=None, omega_lambda=None, h=None, curvature="auto", *,
                 omega_de=None):
        parameters = _parameters.resolve(
            dict(omega_m=omega_m, omega_lambda=omega_lambda, omega_de=omega_de, h=h),
            self._DEFAULTS)
        omega_k = (1.0 - parameters["omega_m"]) - parameters["omega_lambda"]
        sign = _parameters.curvature_sign(curvature, omega_k)
        model = _core.Model(parameters["omega_m"], parameters["omega_lambda"], parameters["h"],
                            sign)
        earliest = model.earliest_scale_factor()
        if earliest > 0.0:
            raise ValueError(
                f"omega_m={parameters['omega_m']!r}, omega_lambda={parameters['omega_lambda']!r}: "
                f"the model has no big bang (going back in time it bounces at a = {earliest:.6g}); "
                f"lower omega_lambda or raise omega_m")
        self._parameters = parameters
        self._model = model
        self._omega_k = omega_k

    omega_m = property(lambda self: self._parameters["omega_m"], doc="Matter density parameter.")
    omega_lambda = property(lambda self: self._parameters["omega_lambda"],
                            doc="Cosmological-constant density parameter.")
    omega_de = property(lambda self: self._parameters["omega_lambda"],
                        doc="Dark-energy density parameter: omega_lambda.")
    h = property(lambda self: self._parameters["h"], doc="Dimensionless Hubble constant.")
    omega_k = property(lambda self: self._omega_k,
                       doc="Curvature density parameter, 1 - Omega_m - Omega_Lambda.")
    curvature_sign = property(lambda self: self._model.curvature_sign,
                              doc="0 flat, +1 closed (sine), -1 open (hyperbolic sine).")

    def _arguments(self):
        """The keywords that make this model again."""
        return dict(self._parameters, curvature=_parameters.CURVATURE_NAMES[self.curvature_sign])

    def __repr__(self):
        inner = ", ".join(f"{k}={v!r}" for k, v in self._arguments().items())
        return f"{type(self).__name__}({inner})"

    def __reduce__(self):
        return _rebuild, (type(self), self._arguments())

    def __eq__(self, other):
        if type(other) is not type(self):
            return NotImplemented
        return self._arguments() == other._arguments()

    def __hash__(self):
        return hash((type(self).__name__, tuple(self._arguments().items())))

    # The calls, from the caller's argument to the result, through one of the compiled
    # entry points. Only the table distance communicates.

    def _distance(self, z, distance_type, units, method, comm):
        unit = _values.DistanceUnit(units)
        precise = _choice("method", method, _METHODS)
        comm = _collective.communicator(comm)
        values = (_values.redshifts(z) if precise
                  else _collective.agreed(comm, lambda: _values.redshifts(z)))
        return unit.result(values, _core.distance(self._model, values.to_compute, distance_type,
                                                  unit.h_units, precise, comm))

    def _dimensionless(self, values, computed):
        if not values.quantity:
            return values.result(computed)
        import astropy.units as u
        return values.result(computed, u.dimensionless_unscaled)

    def comoving_distance(self, z, *, units="Mpc/h", method="precise", comm=None):
        """Line-of-sight comoving distance D_C(z) = c * integral_0^z dz' / H(z').

        units: "Mpc/h" (default, h^-1 Mpc), "Mpc", or an astropy length unit (a length /
        littleh for h^-1 lengths), which gives a Quantity in it; a Quantity z gives a
        Quantity in Mpc / littleh or Mpc.
        method: "precise" (default; c = 299792.458 km/s) or "table" (the library's table
        method, c = 300000 km/s).
        comm: an mpi4py communicator (default MPI.COMM_WORLD): collective over it for
        method="table", else the call is local.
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
        comm: an mpi4py communicator (default MPI.COMM_WORLD); the call is local.
        """
        today = _choice("normalisation", normalisation, _NORMALISATIONS)
        precise = _choice("method", method, _METHODS)
        comm = _collective.communicator(comm)
        values = _values.redshifts(z)
        return self._dimensionless(
            values, _core.growth(self._model, values.to_compute, today, precise, comm))

    def growth_rate(self, z, *, comm=None):
        """Linear growth rate f(z) = d ln D / d ln a, dimensionless (precise method).

        comm: an mpi4py communicator (default MPI.COMM_WORLD); the call is local.
        """
        comm = _collective.communicator(comm)
        values = _values.redshifts(z)
        return self._dimensionless(values, _core.growth_rate(self._model, values.to_compute, comm))

    def hubble(self, z, *, comm=None):
        """Expansion rate H(z) = 100 E(z), in h km/s/Mpc (km/s/Mpc for h = 1).

        A Quantity in gives littleh km / (s Mpc) out (astropy.cosmology.units), which
        astropy's with_H0 equivalency turns into km / (s Mpc).
        comm: an mpi4py communicator (default MPI.COMM_WORLD); the call is local.
        """
        comm = _collective.communicator(comm)
        values = _values.redshifts(z)
        computed = _core.hubble(self._model, values.to_compute, comm)
        if not values.quantity:
            return values.result(computed)
        import astropy.units as u
        return values.result(computed, u.km / u.s / u.Mpc * _values.littleh())

    def redshift_at_distance(self, d, *, units="Mpc/h", comm=None):
        """The redshift whose comoving distance is d: the inverse of comoving_distance.

        units: "Mpc/h" (default) or "Mpc", of plain numbers d; a length Quantity is read in
        its own unit (Mpc / littleh for h^-1 Mpc) and gives a dimensionless Quantity.
        Precise method, c = 299792.458 km/s. Distances that are negative, NaN, or at or
        beyond the particle horizon give NaN.
        comm: an mpi4py communicator (default MPI.COMM_WORLD); the call is local.
        """
        h_units = _values.DistanceUnit(units).h_units
        comm = _collective.communicator(comm)
        values, h_units = _values.distances(d, h_units)
        return self._dimensionless(
            values, _core.redshift_at_distance(self._model, values.to_compute, h_units, comm))


def _time_distance_call(model, z, distance_type, h_units, precise, comm):
    """Seconds the library's attribute call alone takes on the laid-out parts (benchmarks);
    collective, needs MPI windows."""
    _collective.require_windows()
    return _core._time_distance_call(model._model, z, distance_type, h_units, precise, comm)


def _hubble_on_attribute(model, z, comm):
    """H through the library's attribute form (collective, needs MPI windows): the
    reference the plain-memory route is compared with."""
    _collective.require_windows()
    return _core._hubble_on_attribute(model._model, z, comm)
