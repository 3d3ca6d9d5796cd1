"""Many models per call: CosmologyBatch, K parameter sets made and evaluated at once in
threads of this process, for samplers, grids and Fisher stencils."""

import re

import numpy as np

from . import _collective, _parameters, _values, _core
from . import (Cosmology, _CODE, _EVALUATIONS, _FLOAT64, _INVERTIBLE, _LIBRARY_LENGTHS,
               _NORMALISATIONS, _QUANTITY, _choice, _measures, _plain_unit)

_MASS_AXIS = _parameters.NEUTRINO_SPECIES
# The defaults of a batch's parameters: Cosmology's, without omega_lambda for flat batches.
_DEFAULTS = dict(Cosmology._DEFAULTS)
_FLAT_DEFAULTS = {n: v for n, v in _DEFAULTS.items() if n != "omega_lambda"}


def _column(name, value):
    """value as float64 numbers (a parameter of every set), its name in a TypeError."""
    if isinstance(value, (str, bytes)):
        raise TypeError(f"{name} must be real numbers, not {type(value).__name__}")
    array = np.asarray(value)
    if array.dtype.kind not in "fiu":
        raise TypeError(f"{name} must be real numbers, not {array.dtype}")
    return array.astype(np.float64)


def _spread(given, defaults):
    """The parameters given (None where not; an other name counts as the keyword), each
    broadcast against the others: {name: flat float64 array of K}, m_nu K x 3; the keyword
    each was given by; K."""
    columns, keywords = {}, {}
    for name, aliases, _rule in _parameters.PARAMETERS:
        named = [(n, given[n]) for n in (name,) + aliases if given.get(n) is not None]
        if len(named) > 1:
            raise TypeError(f"{' and '.join(n for n, _ in named)} name the same parameter: "
                            f"give one")
        if not named and name not in defaults:  # omega_lambda of flat models
            continue
        if not named and defaults[name] is None:  # a parameter not stated (omega_b)
            continue
        keyword, value = named[0] if named else (name, defaults[name])
        columns[name] = _column(keyword, value)
        keywords[name] = keyword
    masses = columns.pop("m_nu")
    if masses.ndim == 0 or masses.shape[-1] != _MASS_AXIS:
        raise TypeError(f"{keywords['m_nu']} must have {_MASS_AXIS} masses in eV along its last "
                        f"axis, such as (0, 0, 0.06), not shape {masses.shape}")
    try:
        shape = np.broadcast_shapes(*(c.shape for c in columns.values()), masses.shape[:-1])
    except ValueError:
        given_shapes = ", ".join(f"{keywords[n]} {c.shape}" for n, c in columns.items())
        raise ValueError(f"the parameters do not broadcast against each other: {given_shapes}, "
                         f"m_nu {masses.shape}") from None
    count = int(np.prod(shape, dtype=np.int64))
    flat = {n: np.ascontiguousarray(np.broadcast_to(c, shape)).reshape(count)
            for n, c in columns.items()}
    flat["m_nu"] = np.ascontiguousarray(np.broadcast_to(masses, shape + (_MASS_AXIS,))).reshape(
        count, _MASS_AXIS)
    return flat, keywords, count


# The ints numpy reads as int64, as _spread's numpy.asarray does (others are objects to it).
_INT64 = np.iinfo(np.int64)


def _is_number(value):
    return isinstance(value, float) or (type(value) is int and _INT64.min <= value <= _INT64.max)


# The parameters a batch spreads, in _spread's order (m_nu, last, apart).
_SPREAD = tuple(name for name, _aliases, _rule in _parameters.PARAMETERS
                if name not in ("m_nu", "omega_b"))


def _plain_spread(given, defaults):
    """_spread of the keywords a sampler passes, read at once: each None, a number or a 1-D
    float64 array, the arrays of one length K (or none: K = 1), m_nu None or three numbers,
    no other name given. None for anything else, which _spread reads. The columns are
    copies, as _spread's."""
    if given.get("omega_de") is not None:
        return None
    masses = given.get("m_nu")
    if masses is None:
        masses = defaults["m_nu"]
    elif not (type(masses) is tuple and len(masses) == _MASS_AXIS
              and all(map(_is_number, masses))):
        return None
    count, read = None, []
    for name in _SPREAD:
        value = given.get(name)
        if value is None:
            value = defaults.get(name)
            if value is None:  # omega_lambda of flat batches
                continue
        elif type(value) is np.ndarray:
            if value.ndim != 1 or value.dtype is not _FLOAT64:
                return None
            if count is None:
                count = value.size
            elif value.size != count:
                return None
        elif not _is_number(value):
            return None
        read.append((name, value))
    count = 1 if count is None else count
    columns = {name: value.copy() if type(value) is np.ndarray else _filled(count, value)
               for name, value in read}
    columns["m_nu"] = _filled((count, _MASS_AXIS), masses)
    return columns, {name: name for name in columns}, count


def _filled(shape, value):
    """A float64 array of shape holding value (broadcast); numpy.full's own Python costs a
    microsecond more, which a sampler's batch of a few models would feel."""
    array = np.empty(shape)
    array[...] = value
    return array


def _set(columns, k):
    """The parameters of set k, as Cosmology has them."""
    p = {n: float(c[k]) for n, c in columns.items() if n != "m_nu"}
    p["m_nu"] = tuple(float(m) for m in columns["m_nu"][k])
    return p


def _check_sets(columns, keywords, last):
    """The sets up to index last checked as Cosmology checks one: the lowest set refused
    raises Cosmology's message, after "parameter set k: "."""
    columns = {n: c[:last + 1] for n, c in columns.items()}
    bad = np.zeros(len(columns["h"]), dtype=bool)
    for name, _aliases, _rule in _parameters.PARAMETERS:
        if name not in columns:
            continue
        values = columns[name]
        wrong = ~np.isfinite(values)
        if name == "omega_m":
            wrong |= ~(values > 0)
        elif name == "h":
            wrong |= ~((values > 0) & (values <= _parameters.H_LARGEST))
        bad |= wrong if wrong.ndim == 1 else wrong.any(axis=1)
    if not bad.any():
        return
    k = int(np.argmax(bad))
    p = _set(columns, k)
    try:
        for name, _aliases, rule in _parameters.PARAMETERS:
            if name not in p:
                continue
            keyword = keywords[name]
            if rule == _parameters._MASSES:
                _parameters.masses(keyword, p[name])
            else:
                _parameters._check(keyword, _parameters.real_parameter(keyword, p[name]), rule)
    except ValueError as refused:
        raise ValueError(f"parameter set {k}: {refused}") from None


_REFUSED_SET = re.compile(r"parameter set (\d+): ")


def _refused_set(refused, count):
    """The index of the set the compiled batch's refusal names (its message starts
    "parameter set k: "); the last set where it names none."""
    named = _REFUSED_SET.match(str(refused))
    return int(named.group(1)) if named else count - 1


def _rebuild(flat, arguments, threads, evaluation="auto"):
    """A pickled batch made again (its models are not pickled: their fits are remade)."""
    if flat:
        return CosmologyBatch.flat(**arguments, threads=threads, evaluation=evaluation)
    return CosmologyBatch(**arguments, threads=threads, evaluation=evaluation)


def _threads(threads):
    if isinstance(threads, (bool, np.bool_)) or not isinstance(threads, (int, np.integer)):
        raise TypeError(f"threads must be an int, not {type(threads).__name__}")
    if threads < 0:
        raise ValueError(f"threads must be at least 0 (0: every core), not {threads}")
    return int(threads)


class CosmologyBatch:
    """K Friedmann-Robertson-Walker models, made and evaluated at once.

    Takes the parameters of Cosmology, each a number or an array; they broadcast against
    each other like numpy arrays, and the K = size of their broadcast shape parameter sets
    are its elements in C order (m_nu broadcasts along its leading axes, its last axis
    holding the three masses). Every method of Cosmology's quantities returns an array of
    shape ``(K, *z.shape)``: row k is what ``batch[k]``, the Cosmology of set k, gives for z,
    bit for bit. The models are made and evaluated in ``threads`` threads of this process
    (0: every core), without the GIL and without MPI calls, so that a sampler that asks for
    many models at once (emcee's ``vectorize=True``, a grid, a Fisher stencil) pays one
    Python call for all of them.

    Parameters
    ----------
    omega_m, omega_lambda, h : float or array_like, optional
        As for Cosmology (omega_de is another name of omega_lambda).
    curvature : {"auto", "flat", "closed", "open"}, optional
        As for Cosmology: a named curvature must agree with every set's Omega_k.
    omega_de, w0, wa, t_cmb, n_eff : float or array_like, optional
        As for Cosmology.
    m_nu : array_like, optional
        The three neutrino masses in eV along the last axis, shape (..., 3).
    threads : int, optional
        Threads that make and evaluate the models (default 1; 0 takes every core).
    evaluation : {"auto", "integrated", "fitted"}, optional
        As for Cosmology; a batch's default is "auto", whose new models and first calls
        cost least at the few thousand redshifts of a likelihood. ``batch[k]`` is the
        Cosmology of the same evaluation. It chooses by each model's class, never by the
        number of redshifts, models or threads, so a row's bits depend on none of them.

    Raises
    ------
    ValueError
        For a parameter out of its range in one set, naming the set's index and the
        parameter ("parameter set 3: omega_m must be positive, ..."), the lowest such
        index when several are; for parameters that do not broadcast.
    TypeError
        For parameters that are not real numbers.

    See Also
    --------
    Cosmology : one model; ``CosmologyBatch.flat`` : flat models.

    Notes
    -----
    Only the precise method: a batch has no ``method="table"``. Every call is local to its
    process; under ``mpiexec`` each rank evaluates its own batch.

    Examples
    --------
    >>> import numpy as np, fentracosmology as fc
    >>> batch = fc.CosmologyBatch.flat(omega_m=[0.25, 0.3, 0.35], h=0.7, w0=-0.9)
    >>> len(batch)
    3
    >>> mu = batch.distance_modulus(np.array([0.1, 0.5, 1.0]))
    >>> mu.shape
    (3, 3)
    >>> bool(np.array_equal(mu[1], batch[1].distance_modulus(np.array([0.1, 0.5, 1.0]))))
    True

    A grid: parameters broadcast like numpy arrays, flattened in C order.

    >>> grid = fc.CosmologyBatch.flat(omega_m=np.linspace(0.2, 0.4, 5)[:, None],
    ...                               w0=np.linspace(-1.2, -0.8, 4)[None, :], threads=2)
    >>> len(grid), grid.comoving_distance(2.0, units="Mpc").shape
    (20, (20,))
    >>> grid[7].omega_m, grid[7].w0
    (0.25, -0.8)

    A refused set names its index:

    >>> fc.CosmologyBatch.flat(omega_m=[0.3, -0.1])  # doctest: +ELLIPSIS
    Traceback (most recent call last):
    ...
    ValueError: parameter set 1: omega_m must be positive, not -0.1 ...
    """

    def __init__(self, omega_m=None, omega_lambda=None, h=None, curvature="auto", *,
                 omega_de=None, w0=None, wa=None, t_cmb=None, n_eff=None, m_nu=None,
                 threads=1, evaluation="auto"):
        given = dict(omega_m=omega_m, omega_lambda=omega_lambda, omega_de=omega_de, h=h,
                     w0=w0, wa=wa, t_cmb=t_cmb, n_eff=n_eff, m_nu=m_nu)
        self._make(given, curvature, flat=False, threads=threads, evaluation=evaluation)

    @classmethod
    def flat(cls, omega_m=None, h=None, *, w0=None, wa=None, t_cmb=None, n_eff=None,
             m_nu=None, threads=1, evaluation="auto"):
        """Flat models of these parameters, as Cosmology.flat makes each.

        Parameters
        ----------
        omega_m, h, w0, wa, t_cmb, n_eff, m_nu : float or array_like, optional
            As for CosmologyBatch; Omega_de closes each set's budget.
        threads : int, optional
            Threads that make and evaluate the models (default 1; 0: every core).
        evaluation : {"auto", "integrated", "fitted"}, optional
            As for CosmologyBatch (default "auto").

        Returns
        -------
        CosmologyBatch

        Examples
        --------
        >>> import fentracosmology as fc
        >>> batch = fc.CosmologyBatch.flat(omega_m=[0.3, 0.31], h=0.7, t_cmb=2.7255,
        ...                                m_nu=(0, 0, 0.06))
        >>> batch.omega_k.tolist()
        [0.0, 0.0]
        """
        made = cls.__new__(cls)
        given = dict(omega_m=omega_m, h=h, w0=w0, wa=wa, t_cmb=t_cmb, n_eff=n_eff, m_nu=m_nu)
        made._make(given, "flat", flat=True, threads=threads, evaluation=evaluation)
        return made

    def _make(self, given, curvature, flat, threads, evaluation):
        self._threads = _threads(threads)
        self._evaluation = _choice("evaluation", evaluation, _EVALUATIONS)
        defaults = _FLAT_DEFAULTS if flat else _DEFAULTS
        if not flat:
            _parameters.check_curvature(curvature, curvature, None)  # a name it knows
        spread = _plain_spread(given, defaults)
        columns, keywords, count = _spread(given, defaults) if spread is None else spread
        omega_de = columns.get("omega_lambda", np.zeros(count))
        try:
            self._models = _core.ModelBatch(columns["omega_m"], omega_de, columns["h"],
                                            columns["w0"], columns["wa"], columns["t_cmb"],
                                            columns["n_eff"], columns["m_nu"], flat,
                                            self._threads)
        except ValueError as refused:
            # Every set _check_sets refuses the compiled batch refuses too (its ranges lie
            # inside them), so it is asked only then, up to the lowest set the batch
            # refused: its message where it refuses one of them, else the batch's own.
            _check_sets(columns, keywords, _refused_set(refused, count))
            raise
        if not flat and curvature != "auto":
            self._check_curvature(curvature)
        columns["omega_lambda"] = self._models.omega_de
        self._columns = columns
        self._flat = flat

    def _check_curvature(self, curvature):
        """A named curvature must be each set's own (the lowest set that differs named)."""
        decided, omega_k = self._models.curvatures, self._models.omega_k
        for k, form in enumerate(decided):
            if form != curvature:
                try:
                    _parameters.check_curvature(curvature, form, float(omega_k[k]))
                except ValueError as refused:
                    raise ValueError(f"parameter set {k}: {refused}") from None

    # The parameters, one element per set.

    def _parameter(name, doc):  # noqa: N805 (a helper of the class body)
        return property(lambda self: self._columns[name].copy(), doc=doc)

    omega_m = _parameter("omega_m", "Cold dark matter and baryons today, per set.")
    omega_lambda = _parameter("omega_lambda", "Dark energy today, per set (omega_de).")
    omega_de = _parameter("omega_lambda", "Dark energy today, per set.")
    h = _parameter("h", "Dimensionless Hubble constant, per set.")
    w0 = _parameter("w0", "w of dark energy today, per set.")
    wa = _parameter("wa", "dw/d(1 - a) of dark energy, per set.")
    t_cmb = _parameter("t_cmb", "CMB temperature today in K, per set.")
    n_eff = _parameter("n_eff", "Effective neutrino species, per set.")
    m_nu = _parameter("m_nu", "Neutrino masses in eV, K x 3.")
    del _parameter
    omega_gamma = property(lambda self: self._models.omega_gamma, doc="Photons today, per set.")
    omega_nu = property(lambda self: self._models.omega_nu,
                        doc="Neutrinos today (massive ones included), per set.")
    omega_k = property(lambda self: self._models.omega_k, doc="Curvature today, per set.")
    threads = property(lambda self: self._threads, doc="Threads of each call.")
    evaluation = property(lambda self: _core.EVALUATIONS[self._evaluation],
                          doc="How distances, lookback times and ages are computed.")

    def __len__(self):
        return len(self._models)

    def __getitem__(self, k):
        """The Cosmology of set k (negative k counts from the end)."""
        if isinstance(k, (bool, np.bool_)) or not isinstance(k, (int, np.integer)):
            raise TypeError(f"a CosmologyBatch is indexed by an int, not {type(k).__name__}")
        count = len(self)
        if not -count <= k < count:
            raise IndexError(f"set {k} of a batch of {count}")
        p = _set(self._columns, int(k) % count)
        p["evaluation"] = self.evaluation
        if self._flat:
            del p["omega_lambda"]
            return Cosmology.flat(**p)
        return Cosmology(**p, curvature=self._models.curvatures[int(k) % count])

    def __reduce__(self):
        arguments = {n: c for n, c in self._columns.items()
                     if not (self._flat and n == "omega_lambda")}
        return _rebuild, (self._flat, arguments, self._threads, self.evaluation)

    def __iter__(self):
        return (self[k] for k in range(len(self)))

    def __repr__(self):
        return f"<{type(self).__name__}{'.flat' if self._flat else ''} of {len(self)} models>"

    # The calls: the redshifts once, every model's row from the compiled batch.

    def _rows(self, values):
        """values (Values of one argument) spread over the batch's rows: the result is
        (K, *shape), masked where the argument is."""
        count, size = len(self), values.flat.size
        mask = None if values.mask is None else np.tile(values.mask, count)
        return _values.Values(np.broadcast_to(0.0, (count * size,)), (count,) + values.shape,
                              mask, values.quantity)

    def _evaluate(self, quantity, values, h_units=True, today=False):
        computed = _core.batch_evaluate(self._models, _CODE[quantity], values.to_compute, h_units,
                                        today, self._threads, self._evaluation)
        return computed.reshape(-1)

    def _at_once(self, quantity, z, h_units, today=False):
        """The rows at plain redshifts (a 1-D float64 array or a float, as Cosmology's
        _at_once takes) handed to the compiled call as they are: (K, n), or (K,) for a
        float, as the general reading gives; None for any other z."""
        if type(z) is np.ndarray:
            if z.ndim == 1 and z.dtype is _FLOAT64:
                return _core.batch_evaluate(self._models, _CODE[quantity], z, h_units, today,
                                            self._threads, self._evaluation)
        elif type(z) is float:
            return _core.batch_evaluate(self._models, _CODE[quantity], np.full(1, z), h_units,
                                        today, self._threads, self._evaluation).reshape(-1)
        return None

    def _in_library_lengths(self, quantity, z, units, comm):
        """_at_once where units names the library's lengths and no comm is given."""
        if comm is None and type(units) is str:
            h_units = _LIBRARY_LENGTHS.get(units)
            if h_units is not None:
                return self._at_once(quantity, z, h_units)
        return None

    def _method(self, method):
        if method != "precise":
            raise ValueError(f"method must be 'precise' in a CosmologyBatch, not {method!r}")

    def _lengths(self, quantity, z, units, comm, power=1, per_steradian=False):
        result = self._in_library_lengths(quantity, z, units, comm)
        if result is not None:
            return result
        unit = _values.DistanceUnit(units, power=power, per_steradian=per_steradian)
        _collective.communicator(comm)
        values = _values.redshifts(z)
        return unit.result(self._rows(values), self._evaluate(quantity, values, unit.h_units))

    def _fixed(self, quantity, z, comm, scale=None):
        if comm is None and scale is None:
            result = self._at_once(quantity, z, False)
            if result is not None:
                return result
        _collective.communicator(comm)
        values = _values.redshifts(z)
        computed = self._evaluate(quantity, values, h_units=False)
        unit = _QUANTITY[quantity]["unit"]
        if scale is not None:
            computed, unit = scale(computed.reshape(len(self), values.to_compute.size))
        return _values.fixed_result(self._rows(values), computed.reshape(-1), unit)

    def comoving_distance(self, z, *, units="Mpc/h", method="precise", comm=None):
        """Line-of-sight comoving distance of every model, shape ``(K, *z.shape)``.

        Parameters
        ----------
        z : array_like or Quantity
            Redshifts, as for Cosmology.
        units : {"Mpc/h", "Mpc"} or astropy unit, optional
            As for Cosmology.comoving_distance.
        method : {"precise"}, optional
            The only method of a batch.
        comm : mpi4py communicator, optional
            Checked; the call is local.

        Returns
        -------
        ndarray or Quantity
            Row k is ``batch[k].comoving_distance(z, units=units)``.

        Examples
        --------
        >>> import fentracosmology as fc
        >>> fc.CosmologyBatch.flat(omega_m=[0.3, 0.3], h=0.7).comoving_distance(
        ...     [0.5, 1.0], units="Mpc").round(1).tolist()
        [[1888.6, 3303.8], [1888.6, 3303.8]]
        """
        self._method(method)
        return self._lengths("comoving", z, units, comm)

    def comoving_over_1pz(self, z, *, units="Mpc/h", method="precise", comm=None):
        """Comoving distance over (1 + z) of every model; keywords as comoving_distance."""
        self._method(method)
        return self._lengths("comoving_over_1pz", z, units, comm)

    def angular_diameter_distance(self, z, *, units="Mpc/h", method="precise", comm=None):
        """Angular-diameter distance of every model; keywords as comoving_distance."""
        self._method(method)
        return self._lengths("angular_diameter", z, units, comm)

    def luminosity_distance(self, z, *, units="Mpc/h", method="precise", comm=None):
        """Luminosity distance of every model; keywords as comoving_distance."""
        self._method(method)
        return self._lengths("luminosity", z, units, comm)

    def transverse_comoving_distance(self, z, *, units="Mpc/h", comm=None):
        """Transverse comoving distance of every model; keywords as comoving_distance."""
        return self._lengths("transverse_comoving", z, units, comm)

    def angular_diameter_distance_z1z2(self, z1, z2, *, units="Mpc/h", comm=None):
        """Angular diameter distance of z2 seen from z1 in every model, shape
        ``(K, *broadcast(z1, z2).shape)``; as Cosmology.angular_diameter_distance_z1z2."""
        unit = _values.DistanceUnit(units)
        _collective.communicator(comm)
        near, far = _values.redshifts(z1), _values.redshifts(z2)
        values, first, second = _values.broadcast_pair(near, far)
        computed = _core.batch_angular_diameter_between(self._models, first, second,
                                                        unit.h_units, self._threads)
        return unit.result(self._rows(values), computed.reshape(-1))

    def distance_modulus(self, z, *, comm=None):
        """Distance modulus in mag of every model, shape ``(K, *z.shape)``.

        Parameters
        ----------
        z : array_like or Quantity
            Redshifts.
        comm : mpi4py communicator, optional
            Checked; the call is local.

        Returns
        -------
        ndarray or Quantity
            Row k is ``batch[k].distance_modulus(z)``.

        Examples
        --------
        >>> import fentracosmology as fc
        >>> batch = fc.CosmologyBatch.flat(omega_m=0.3, h=[0.6, 0.7])
        >>> mu = batch.distance_modulus([0.5, 1.0])
        >>> (mu[0] - mu[1]).round(4).tolist()   # 5 log10(0.7 / 0.6)
        [0.3347, 0.3347]
        """
        return self._fixed("distance_modulus", z, comm)

    def lookback_time(self, z, *, comm=None):
        """Lookback time in Gyr of every model, shape ``(K, *z.shape)``."""
        return self._fixed("lookback_time", z, comm)

    def age(self, z, *, comm=None):
        """Age of the universe at z in Gyr of every model, shape ``(K, *z.shape)``."""
        return self._fixed("age", z, comm)

    def comoving_volume(self, z, *, units="Mpc/h", comm=None):
        """Whole-sky comoving volume of every model; units as Cosmology.comoving_volume."""
        return self._lengths("comoving_volume", z, units, comm, power=3)

    def differential_comoving_volume(self, z, *, units="Mpc/h", comm=None):
        """Comoving volume per sr per unit z of every model; units as Cosmology's."""
        return self._lengths("differential_comoving_volume", z, units, comm, power=3,
                             per_steradian=True)

    def kpc_proper_per_arcmin(self, z, *, comm=None):
        """Proper kpc per arcminute of every model, shape ``(K, *z.shape)``."""
        return self._fixed("kpc_proper_per_arcmin", z, comm)

    def kpc_comoving_per_arcmin(self, z, *, comm=None):
        """Comoving kpc per arcminute of every model, shape ``(K, *z.shape)``."""
        return self._fixed("kpc_comoving_per_arcmin", z, comm)

    def growth(self, z, *, normalisation="a", method="precise", comm=None):
        """Linear growth factor D(z) of every model; normalisation "a" or "today", as
        Cosmology.growth."""
        today = _choice("normalisation", normalisation, _NORMALISATIONS)
        self._method(method)
        _collective.communicator(comm)
        values = _values.redshifts(z)
        return _values.fixed_result(self._rows(values),
                                    self._evaluate("growth", values, today=today), "1")

    def growth_rate(self, z, *, comm=None):
        """Linear growth rate f = d ln D / d ln a of every model."""
        result = self._at_once("growth_rate", z, True) if comm is None else None
        if result is not None:
            return result
        _collective.communicator(comm)
        values = _values.redshifts(z)
        return _values.fixed_result(self._rows(values), self._evaluate("growth_rate", values),
                                    "1")

    def hubble(self, z, *, comm=None):
        """H(z) = 100 E(z) in h km/s/Mpc of every model."""
        result = self._at_once("hubble", z, True) if comm is None else None
        if result is not None:
            return result
        _collective.communicator(comm)
        values = _values.redshifts(z)
        return _values.fixed_result(self._rows(values), self._evaluate("hubble", values),
                                    "h km/s/Mpc")

    def efunc(self, z, *, comm=None):
        """E(z) = H(z) / H0 of every model."""
        return self._fixed("hubble", z, comm,
                           scale=lambda hubble: (np.divide(hubble, 100.0, out=hubble), "1"))

    def H(self, z, *, comm=None):  # noqa: N802 (astropy's name)
        """H(z) in km/s/Mpc of every model (each set's h applied)."""
        h = self._columns["h"][:, None]
        return self._fixed("hubble", z, comm,
                           scale=lambda hubble: (np.multiply(hubble, h, out=hubble), "km/s/Mpc"))

    def redshift_at_distance(self, d, *, units="Mpc/h", comm=None):
        """The redshift of each comoving distance d in every model, shape ``(K, *d.shape)``;
        as Cosmology.redshift_at_distance."""
        plain_unit = _values.DistanceUnit(units)
        _collective.communicator(comm)
        values, h_units = _values.distances(d, plain_unit)
        computed = _core.batch_redshift_at(self._models, _CODE["comoving"], values.to_compute,
                                           h_units, self._threads, self._evaluation)
        return _values.fixed_result(self._rows(values), computed.reshape(-1), "1")

    def redshift_at(self, quantity, values, *, units=None, comm=None):
        """The redshift at which a quantity takes each value in every model, shape
        ``(K, *values.shape)``; quantity and units as for Cosmology.redshift_at.

        Examples
        --------
        >>> import fentracosmology as fc
        >>> batch = fc.CosmologyBatch.flat(omega_m=[0.3, 0.35], h=0.7)
        >>> z = batch.redshift_at("distance_modulus", [42.0, 44.0])
        >>> z.shape
        (2, 2)
        """
        name = _choice("quantity", quantity, _INVERTIBLE)
        plain_unit = _plain_unit(name, units)
        _collective.communicator(comm)
        read, h_units = _values.measured(values, lambda: _measures(name), plain_unit, quantity)
        computed = _core.batch_redshift_at(self._models, _CODE[name], read.to_compute, h_units,
                                           self._threads, self._evaluation)
        return _values.fixed_result(self._rows(read), computed.reshape(-1), "1")


# The reference of the methods documented by their first line alone: each parameter as
# Cosmology's method of that name takes it, the rows as batch[k] gives them, and an
# example of two flat models (Omega_m 0.3 and 0.35, h = 0.7).
_PARAMETER_DOCS = {
    "z": ("array_like or Quantity", "Redshifts, any shape, as for Cosmology."),
    "z1": ("array_like or Quantity", "The nearer redshifts; they broadcast against z2."),
    "z2": ("array_like or Quantity", "The farther redshifts."),
    "d": ("array_like or Quantity", "Comoving distances, any shape."),
    "quantity": ("str", "The inverted quantity, as for Cosmology.redshift_at."),
    "values": ("array_like or Quantity", "The quantity's values, any shape."),
    "units": ("str or astropy unit, optional", "As for Cosmology's method of this name."),
    "normalisation": ('{"a", "today"}, optional', "As for Cosmology.growth."),
    "method": ('{"precise"}, optional', "The only method of a batch."),
    "comm": ("mpi4py communicator, optional", "Checked; the call is local."),
}
_EXAMPLES = {
    "comoving_over_1pz": ('comoving_over_1pz(1.0, units="Mpc").round(1)', "[1651.9, 1605.6]"),
    "angular_diameter_distance": ('angular_diameter_distance(1.0, units="Mpc").round(1)',
                                  "[1651.9, 1605.6]"),
    "luminosity_distance": ('luminosity_distance(1.0, units="Mpc").round(1)',
                            "[6607.7, 6422.3]"),
    "transverse_comoving_distance": ('transverse_comoving_distance(1.0, units="Mpc").round(1)',
                                     "[3303.8, 3211.2]"),
    "angular_diameter_distance_z1z2": (
        'angular_diameter_distance_z1z2(0.5, 2.0, units="Mpc").round(1)', "[1097.1, 1039.0]"),
    "lookback_time": ("lookback_time(1.0).round(3)", "[7.715, 7.522]"),
    "age": ("age(0.0).round(3)", "[13.467, 12.892]"),
    "comoving_volume": ('comoving_volume(0.1, units="Mpc").round(-5)',
                        "[306900000.0, 303500000.0]"),
    "differential_comoving_volume": ('differential_comoving_volume(0.1, units="Mpc").round(-5)',
                                     "[715300000.0, 704700000.0]"),
    "kpc_proper_per_arcmin": ("kpc_proper_per_arcmin(1.0).round(2)", "[480.52, 467.05]"),
    "kpc_comoving_per_arcmin": ("kpc_comoving_per_arcmin(1.0).round(2)", "[961.04, 934.09]"),
    "growth": ('growth(1.0, normalisation="today").round(4)', "[0.6118, 0.596]"),
    "growth_rate": ("growth_rate(1.0).round(4)", "[0.8693, 0.8921]"),
    "hubble": ("hubble(1.0).round(2)", "[176.07, 185.74]"),
    "efunc": ("efunc(1.0).round(4)", "[1.7607, 1.8574]"),
    "H": ("H(1.0).round(2)", "[123.25, 130.02]"),
    "redshift_at_distance": ('redshift_at_distance(1000.0, units="Mpc").round(4)',
                             "[0.2478, 0.2503]"),
    "redshift_at": ('redshift_at("lookback_time", 5.0).round(4)', "[0.4943, 0.5056]"),
}


def _document(name, call, shown):
    import inspect
    function = getattr(CosmologyBatch, name)
    summary = function.__doc__.strip().split("\n\n")[0]
    lines = [summary, "", "Parameters", "----------"]
    for parameter in list(inspect.signature(function).parameters)[1:]:
        kind, text = _PARAMETER_DOCS[parameter]
        lines += [f"{parameter} : {kind}", f"    {text}"]
    lines += ["", "Returns", "-------", "ndarray or Quantity",
              f"    Shape ``(K, *shape)``; row k is what ``batch[k].{name}`` gives.", "",
              "Examples", "--------", ">>> import fentracosmology as fc",
              ">>> batch = fc.CosmologyBatch.flat(omega_m=[0.3, 0.35], h=0.7)",
              f">>> batch.{call}.tolist()", shown]
    function.__doc__ = "\n".join(lines)


for _name, (_call, _shown) in _EXAMPLES.items():
    _document(_name, _call, _shown)
del _name, _call, _shown
