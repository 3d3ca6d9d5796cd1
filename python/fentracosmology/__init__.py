"""Cosmological distances, times, volumes, growth factors and expansion rates for numpy
arrays, in models with w0-wa dark energy, photons and massive neutrinos.

The calculations are those of libfentracosmology. Every function takes redshifts as an
array-like of any shape: float64 or float32 (either byte order), integers (converted to
float64, also Python ints, lists and ranges), a Python float, a masked array (numpy's or
astropy's Masked, of numbers or of a Quantity: masked elements are not computed and come
back masked) or an astropy Quantity (dimensionless for redshifts; any other unit raises
astropy.units.UnitTypeError). Plain numbers give float64
of the same shape (a float for a scalar); a Quantity gives a Quantity: distances in Mpc,
or in Mpc / littleh (astropy.cosmology.units) for units="Mpc/h", volumes in Mpc^3 or
(Mpc / littleh)^3, times in Gyr, distance moduli in mag, angular scales in kpc / arcmin,
hubble() in littleh km / (s Mpc), H() in km / (s Mpc), growth dimensionless. Complex, str, bool, None and object values
raise TypeError.

Under ``mpiexec`` each rank passes its own local part, of any length, and gets back the
results for that part, as if the parts were laid out one after another in rank order in
one distributed array: each element's result is the same whatever the layout. Only the
table method's distances communicate (the table covers the range all parts cover): that
call is collective over ``comm`` (default ``MPI.COMM_WORLD``), all of its ranks call it,
in the same order, and before its first message the ranks agree on whether every part and
keyword is valid, so that a bad one on one rank raises the same error on every rank. Every other
call is local to its process and ignores ``comm`` beyond checking it. Plain ``python3``
runs as a single process.

Calls that do not communicate release the GIL: threads (and dask's threaded scheduler)
convert at once. Long calls look at Python's signal handlers every 2^17 elements, so Ctrl-C
stops them at once and leaves the module usable. Models are immutable, compare and hash by
their parameters, and pickle (for multiprocessing).

Two methods compute distances and growth factors:

- ``method="precise"`` (the default): speed of light 299792.458 km/s, the value astropy
  uses; the integrals are fitted once per parameter set on fixed grids in sqrt(a) and hold
  to about 1e-12. Each element's value depends on its own redshift alone. Every quantity
  of every model; the only method of the quantities beyond the distances and growth.
- ``method="table"``: the library's table method, speed of light 300000 km/s: 1000 running
  sums over the range of scale factors the whole data cover (distances; about 1e-4
  relative, up to 1e-3 at z < 1e-3 or z > 100) or 10001 sums from a = 0 to 1 (growth;
  about 2e-4 below z = 1, worse beyond), one linear interpolation per element. Only for
  models with a cosmological constant and no radiation (w0 = -1, wa = 0, t_cmb = 0):
  other models raise ValueError.

Redshifts that are NaN, infinite or at most -1 give NaN.

    >>> import numpy as np, fentracosmology as fc
    >>> c = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
    >>> c.luminosity_distance(np.linspace(0, 3, 4), units="Mpc").round(1)
    array([    0. ,  6607.7, 15539.6, 25422.7])
"""

import os
import sys

import numpy as np

# Open MPI's default one-sided component cannot create a window in a job of one process
# (plain python3, no mpiexec); its UCX component can. It must be chosen before MPI starts:
# where mpi4py started MPI before, only the calls that make windows need it, and they say so.
_ONE_SIDED = "OMPI_MCA_osc"


def _start_mpi():
    """mpi4py.MPI, which starts MPI (mpi4py finalizes it at exit). Where this import starts
    MPI and the caller chose no one-sided component, UCX's is chosen for that start alone:
    Open MPI reads the setting when it starts, and the programs this process starts later
    (another MPI, mpiexec) get the environment they would have had."""
    if "mpi4py.MPI" in sys.modules or _ONE_SIDED in os.environ:
        from mpi4py import MPI
        return MPI
    os.environ[_ONE_SIDED] = "ucx"
    try:
        from mpi4py import MPI
    finally:
        # With mpi4py.rc.initialize = False MPI starts later, and still needs the setting.
        mpi = sys.modules.get("mpi4py.MPI")
        if mpi is None or mpi.Is_initialized():
            del os.environ[_ONE_SIDED]
    return MPI


MPI = _start_mpi()

from . import _core  # noqa: E402
from . import _astropy, _boltzmann, _collective, _parameters, _values  # noqa: E402

__version__ = _core.__version__
__all__ = ["Cosmology", "CosmologyBatch", "from_class", "from_camb", "planck18", "planck15",
           "wmap9", "QUANTITIES", "__version__"]

_METHODS = {"precise": True, "table": False}  # c = 299792.458 and 300000 km/s
# The evaluations by name, each to the code the compiled calls take.
_EVALUATIONS = {name: code for code, name in enumerate(_core.EVALUATIONS)}
_FITTED = _EVALUATIONS["fitted"]
_NORMALISATIONS = {"a": False, "today": True}
_DISTANCE_TYPES = {0: "comoving", 1: "comoving_over_1pz", 2: "angular_diameter", 3: "luminosity"}
_CURVATURES = {"flat": 0, "closed": 1, "open": -1}

# The compiled quantity table (name, unit, unit with Mpc/h, meaning, invertible): the
# quantities the models compute, and which redshift_at inverts.
QUANTITIES = tuple(_core.quantity_table())
# Each quantity's code in the compiled calls: its row in the table.
_CODE = {q["name"]: code for code, q in enumerate(QUANTITIES)}
# The plain redshifts handed to the compiled calls as they are: 1-D float64 arrays of the
# machine's byte order (numpy's own dtype object) and floats.
_FLOAT64 = np.dtype(np.float64)
_LIBRARY_LENGTHS = {"Mpc/h": True, "Mpc": False}  # the units' names, to h_units
# The methods that compute each quantity of the table.
_METHOD_OF = {"comoving": "comoving_distance", "comoving_over_1pz": "comoving_over_1pz",
              "transverse_comoving": "transverse_comoving_distance",
              "angular_diameter": "angular_diameter_distance",
              "luminosity": "luminosity_distance", "distance_modulus": "distance_modulus",
              "lookback_time": "lookback_time", "age": "age",
              "comoving_volume": "comoving_volume",
              "differential_comoving_volume": "differential_comoving_volume",
              "kpc_proper_per_arcmin": "kpc_proper_per_arcmin",
              "kpc_comoving_per_arcmin": "kpc_comoving_per_arcmin",
              "hubble": "hubble", "growth": "growth", "growth_rate": "growth_rate"}
# redshift_at's names: the methods of the invertible quantities, then the table's names.
_INVERTIBLE = {_METHOD_OF[q["name"]]: q["name"] for q in QUANTITIES if q["invertible"]}
_INVERTIBLE.update({q: q for q in list(_INVERTIBLE.values()) if q not in _INVERTIBLE})


def _choice(name, value, choices):
    if not isinstance(value, str) or value not in choices:
        allowed = ", ".join(repr(c) for c in choices)
        raise ValueError(f"{name} must be one of {allowed}, not {value!r}")
    return choices[value]


# The keywords PlainKeywords.model reads, in its order.
_PLAIN_KEYWORDS = ("omega_m", "omega_lambda", "h", "w0", "wa", "t_cmb", "n_eff", "m_nu",
                   "omega_b")


def _kept(masses):
    """The masses as kept until the stated parameters are read: a list (which its owner may
    change meanwhile) as a tuple."""
    return tuple(masses) if type(masses) is list else masses


def _check_name(name):
    if name is not None and not isinstance(name, str):
        raise TypeError(f"name must be a str or None, not {type(name).__name__}")


def _rebuild(cls, arguments, flat=False, name=None):
    return cls.flat(name=name, **arguments) if flat else cls(name=name, **arguments)


# The table model of a Cosmology not yet made.
_UNMADE = object()


class Cosmology(_astropy.Interface):
    r"""Cosmology(omega_m=0.27, omega_lambda=0.73, h=0.71, curvature="auto", *, omega_de=None, w0=-1.0, wa=0.0, t_cmb=0.0, n_eff=3.046, m_nu=(0.0, 0.0, 0.0), omega_b=None, n_ur=None, m_ncdm=None, t_ncdm=None, deg_ncdm=None, name=None, evaluation="fitted")

    A Friedmann-Robertson-Walker model: matter, w0-wa dark energy, photons, neutrinos
    (massless or massive) and curvature.

    The defaults are the library's: Omega_m = 0.27, Omega_Lambda = 0.73, h = 0.71 and a
    cosmological constant without radiation. Each parameter is checked here (ValueError
    or TypeError naming it). The parameters are read-only: make a new Cosmology for
    another model. Two models with the same parameters made the same way are equal and
    hash alike; models pickle and copy.

    Parameters
    ----------
    omega_m : float, default 0.27
        Cold dark matter and baryons today, > 0 (massive neutrinos not counted).
    omega_lambda : float, default 0.73
        Dark energy today (also given as ``omega_de``). Models that have no big bang
        (closed models that bounce) are refused.
    h : float, default 0.71
        H0 / (100 km/s/Mpc), 0 < h <= 10.
    curvature : {"auto", "flat", "closed", "open"}, default "auto"
        The transverse distances' form: ``"auto"`` follows the sign of Omega_k (flat when
        |Omega_k| <= 1e-12); ``"closed"`` (Omega_k < 0, sine) and ``"open"``
        (Omega_k > 0, hyperbolic sine) must agree with Omega_k.
    omega_de : float, optional
        Another name of omega_lambda; give one of the two.
    w0, wa : float, default -1.0 and 0.0
        Dark energy's w(a) = w0 + wa (1 - a); w0 + wa < 0.
    t_cmb : float, default 0.0
        CMB temperature today in K, >= 0; 0 means no radiation at all.
    n_eff : float, default 3.046
        Effective number of neutrino species, >= 0, shared by three.
    m_nu : sequence of three floats, default (0.0, 0.0, 0.0)
        The neutrino masses in eV, each >= 0; read with t_cmb > 0.
    omega_b : float, optional
        Baryons today, part of omega_m (0 <= omega_b <= omega_m); it changes no background
        number. Default None: not stated.
    n_ur : float, optional
        With the neutrinos stated as Boltzmann codes state them (instead of n_eff and
        m_nu): the massless species, >= 0 (default 0 when any of these four is given).
    m_ncdm : sequence of float, optional
        One massive species per mass, in eV.
    t_ncdm : float or sequence of float, optional
        Each massive species' temperature per T_CMB (default 0.71611); one for all or one
        per species.
    deg_ncdm : float or sequence of float, optional
        Each massive species' degeneracy (default 1); one for all or one per species.
    name : str, optional
        A name for the model (astropy's name); not part of its equality.
    evaluation : {"fitted", "integrated", "auto"}, default "fitted"
        How the distances (and the quantities formed from them), the lookback time, the
        age, the growth factor and the growth rate are computed: from fits made on the
        first call that needs them, cheapest per redshift after (catalogues); or without
        fits, from the series of the integrands that a new model holds already and from a
        solve of the growth equation of its own, cheapest for a new model and a few
        thousand redshifts (parameter inference); or ``"auto"``, the cheaper of the two
        for a new model by its class alone: the fits of the distances and times without
        radiation, the series with it, and the growth's own solve. All hold the same error
        bounds; they differ in the last digits. Each gives a redshift the same bits
        whatever else a call holds, on any rank. The other quantities are the same either
        way, but the inverses (``redshift_at``, ``redshift_at_distance``): fits with
        ``"fitted"``, else Newton steps on the series for every class (no fit up to
        z = 1e5).

    Raises
    ------
    ValueError
        For a parameter out of its range, a curvature that disagrees with Omega_k, or a
        model without a big bang.
    TypeError
        For a parameter that is not a real number.

    See Also
    --------
    Cosmology.flat : the flat model of given Omega_m.
    Cosmology.from_astropy, planck18

    Notes
    -----
    The expansion rate, with :math:`a = 1 / (1 + z)`,

    .. math:: E^2(a) = \frac{H^2}{H_0^2} = \Omega_m a^{-3} + \Omega_k a^{-2}
              + \Omega_\gamma a^{-4} \left(1 + \nu(a)\right)
              + \Omega_{de} a^{-3(1 + w_0 + w_a)} e^{-3 w_a (1 - a)},

    .. math:: \Omega_k = 1 - \Omega_m - \Omega_{de} - \Omega_\gamma - \Omega_\nu,

    with :math:`\nu(a)` the neutrinos' density over the photons'.

    Examples
    --------
    >>> import fentracosmology as fc
    >>> c = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
    >>> c
    Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7, w0=-1.0, wa=0.0, t_cmb=0.0, n_eff=3.046, m_nu=(0.0, 0.0, 0.0), curvature='flat')
    >>> c.omega_m, c.omega_de, c.h, c.omega_k, c.curvature_sign
    (0.3, 0.7, 0.7, 0.0, 0)
    >>> fc.Cosmology(omega_m=0.3, omega_lambda=0.8, h=0.7).curvature_sign  # closed
    1
    >>> fc.Cosmology() == fc.Cosmology(omega_m=0.27, omega_lambda=0.73, h=0.71)
    True
    >>> fc.Cosmology(t_cmb=2.7255, m_nu=(0.0, 0.0, 0.06)).omega_nu > 0
    True
    """

    _library_defaults = _core.Model()
    _DEFAULTS = dict(omega_m=_library_defaults.omega_m,
                     omega_lambda=_library_defaults.omega_lambda,
                     h=_library_defaults.h, **_parameters.MODEL_DEFAULTS)
    _PLAIN = _core.PlainKeywords(*map(_DEFAULTS.get, _PLAIN_KEYWORDS[:-1]))  # omega_b: None

    def __init__(self, omega_m=None, omega_lambda=None, h=None, curvature="auto", *,
                 omega_de=None, w0=None, wa=None, t_cmb=None, n_eff=None, m_nu=None,
                 omega_b=None, n_ur=None, m_ncdm=None, t_ncdm=None, deg_ncdm=None, name=None,
                 evaluation="fitted"):
        if (omega_de is None and n_ur is None and m_ncdm is None and t_ncdm is None
                and deg_ncdm is None):
            plain = (omega_m, omega_lambda, h, w0, wa, t_cmb, n_eff, _kept(m_nu), omega_b)
            typed = self._PLAIN.model(False, *plain)
            if typed is not None:
                self._plain_keywords = plain
                self._finish(typed, curvature, False, name, evaluation)
                return
        given = dict(omega_m=omega_m, omega_lambda=omega_lambda, omega_de=omega_de, h=h, w0=w0,
                     wa=wa, t_cmb=t_cmb, n_eff=n_eff, m_nu=m_nu, omega_b=omega_b, n_ur=n_ur,
                     m_ncdm=m_ncdm, t_ncdm=t_ncdm, deg_ncdm=deg_ncdm)
        self._make(given, curvature, flat=False, name=name, evaluation=evaluation)

    @classmethod
    def flat(cls, *, omega_m=None, h=None, w0=None, wa=None, t_cmb=None, n_eff=None,
             m_nu=None, omega_b=None, n_ur=None, m_ncdm=None, t_ncdm=None, deg_ncdm=None,
             name=None, evaluation="fitted"):
        """Cosmology.flat(*, omega_m=0.27, h=0.71, w0=-1.0, wa=0.0, t_cmb=0.0, n_eff=3.046, m_nu=(0.0, 0.0, 0.0), omega_b=None, n_ur=None, m_ncdm=None, t_ncdm=None, deg_ncdm=None, name=None, evaluation="fitted")

        The flat model whose dark energy closes the budget. Keywords only (astropy's order,
        H0 before Om0, is not this one's).

        Parameters
        ----------
        omega_m : float, default 0.27
            Cold dark matter and baryons today, > 0 (massive neutrinos not counted).
        h : float, default 0.71
            H0 / (100 km/s/Mpc), 0 < h <= 10.
        w0, wa : float, default -1.0 and 0.0
            Dark energy's w(a) = w0 + wa (1 - a).
        t_cmb : float, default 0.0
            CMB temperature today in K; 0 means no radiation.
        n_eff : float, default 3.046
            Effective number of neutrino species, shared by three.
        m_nu : sequence of three floats, default (0.0, 0.0, 0.0)
            Neutrino masses in eV, each >= 0; read with t_cmb > 0.
        omega_b : float, optional
            Baryons today, part of omega_m; changes no background number.
        n_ur : float, optional
            Massless species, with the neutrinos stated as species (as in Cosmology).
        m_ncdm : sequence of float, optional
            One massive species per mass, in eV.
        t_ncdm : float or sequence of float, optional
            Each massive species' temperature per T_CMB (default 0.71611).
        deg_ncdm : float or sequence of float, optional
            Each massive species' degeneracy (default 1).
        name : str, optional
            A name for the model; not part of its equality.
        evaluation : {"fitted", "integrated", "auto"}, default "fitted"
            As for Cosmology.

        Returns
        -------
        Cosmology
            The model with Omega_de = 1 - Omega_m - Omega_gamma - Omega_nu, Omega_k = 0
            exactly and the flat transverse forms.

        Raises
        ------
        ValueError
            For a parameter out of its range (the message names it).
        TypeError
            For a parameter that is not a real number.

        See Also
        --------
        Cosmology

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology.flat(omega_m=0.3, h=0.7)
        >>> c.omega_de, c.omega_k
        (0.7, 0.0)
        """
        made = cls.__new__(cls)
        if n_ur is None and m_ncdm is None and t_ncdm is None and deg_ncdm is None:
            plain = (omega_m, None, h, w0, wa, t_cmb, n_eff, _kept(m_nu), omega_b)
            typed = cls._PLAIN.model(True, *plain)
            if typed is not None:
                made._plain_keywords = plain
                made._finish(typed, "flat", True, name, evaluation)
                return made
        given = dict(omega_m=omega_m, h=h, w0=w0, wa=wa, t_cmb=t_cmb, n_eff=n_eff, m_nu=m_nu,
                     omega_b=omega_b, n_ur=n_ur, m_ncdm=m_ncdm, t_ncdm=t_ncdm,
                     deg_ncdm=deg_ncdm)
        made._make(given, "flat", flat=True, name=name, evaluation=evaluation)
        return made

    # A new model is read one of two ways. Plain keywords (None or numbers, no species, no
    # other names) go to the compiled PlainKeywords at once, and their parameters are read
    # here only when asked for (_parameters); anything else, and a set the compiled model
    # refuses, is read and checked here (_make), with the messages that name what is wrong.
    # Both end in _finish. Plain keywords the compiled model accepts pass every check of
    # _make too: its ranges lie inside them.

    def _make(self, given, curvature, flat, name, evaluation):
        _choice("evaluation", evaluation, _EVALUATIONS)
        species = _parameters.species(given)
        p = _parameters.resolve(given, self._DEFAULTS)
        _check_name(name)
        simple = (p["w0"], p["wa"], p["t_cmb"]) == (-1.0, 0.0, 0.0)
        if simple and not flat:  # its message names the bounce; the compiled model's, omega_de
            _refuse_bounce(p["omega_m"], p["omega_lambda"])
        ncdm = [] if species is None else list(zip(species["m_ncdm"], species["t_ncdm"],
                                                   species["deg_ncdm"]))
        # Positional (omega_b, species, n_ur, ncdm last): keywords cost a new model more.
        typed = _core.TypedModel(p["omega_m"], p["omega_lambda"], p["h"], p["w0"], p["wa"],
                                 p["t_cmb"], p["n_eff"], p["m_nu"], "auto", flat,
                                 0.0 if p["omega_b"] is None else p["omega_b"],
                                 species is not None,
                                 0.0 if species is None else species["n_ur"], ncdm)
        p["omega_lambda"] = typed.omega_de
        if species is not None:  # the neutrinos as stated, in place of n_eff and m_nu
            del p["n_eff"], p["m_nu"]
            p.update(species)
        self._stated = p
        self._finish(typed, curvature, flat, name, evaluation)

    def _finish(self, typed, curvature, flat, name, evaluation):
        try:
            self._evaluation = _EVALUATIONS[evaluation]
        except (KeyError, TypeError):
            self._evaluation = _choice("evaluation", evaluation, _EVALUATIONS)  # raises
        if name is not None:
            _check_name(name)
        if flat:
            self._sign = 0
        else:
            _parameters.check_curvature(curvature, typed.curvature, typed.omega_k)
            self._sign = _CURVATURES[typed.curvature]
        self._flat = flat
        self._name = name
        self._typed = typed

    # Made on first use: the parameters as stated, and the table method's model.
    _stated = None
    _table_model = _UNMADE

    @property
    def _parameters(self):
        """The parameters as stated, by keyword in PARAMETERS order (the neutrinos' species
        in place of n_eff and m_nu where so stated), omega_lambda the model's Omega_de."""
        if self._stated is None:
            keywords = dict(zip(_PLAIN_KEYWORDS, self._plain_keywords))
            stated = _parameters.resolve(keywords, self._DEFAULTS)
            stated["omega_lambda"] = self._typed.omega_de
            self._stated = stated
        return self._stated

    @property
    def _model(self):
        """The library's cosmology class, for the table method of the models it knows (None
        for the others): made on the first call that needs it, as most models never do."""
        if self._table_model is _UNMADE:
            p = self._parameters
            self._table_model = (_core.Model(p["omega_m"], p["omega_lambda"], p["h"], self._sign)
                                 if self._typed.cosmological_constant_only else None)
        return self._table_model

    omega_m = property(lambda self: self._parameters["omega_m"],
                       doc="Cold dark matter and baryons today (massive neutrinos not counted): float, read-only.")
    omega_b = property(lambda self: self._parameters["omega_b"],
                       doc="Baryons today (part of omega_m), or None where not stated: float or None, read-only.")
    omega_lambda = property(lambda self: self._parameters["omega_lambda"],
                            doc="Dark energy today (the same as omega_de): float, read-only.")
    omega_de = property(lambda self: self._parameters["omega_lambda"],
                        doc="Dark energy today: float, read-only.")
    h = property(lambda self: self._parameters["h"],
                 doc="Dimensionless Hubble constant, H0 / (100 km/s/Mpc): float, read-only.")
    w0 = property(lambda self: self._parameters["w0"],
                  doc="w of dark energy today: float, read-only.")
    wa = property(lambda self: self._parameters["wa"],
                  doc="dw / d(1 - a) of dark energy: float, read-only.")
    t_cmb = property(lambda self: self._parameters["t_cmb"],
                     doc="CMB temperature today in K; 0 without radiation: float, read-only.")
    n_eff = property(lambda self: self._typed.parameters["effective_species"],
                     doc="Effective number of neutrino species (N_eff), however stated: float, read-only.")
    m_nu = property(lambda self: self._parameters.get("m_nu"),
                    doc="The three neutrino masses in eV (None for neutrinos stated as species): tuple of three floats, read-only.")
    n_ur = property(lambda self: self._parameters.get("n_ur"),
                    doc="Massless neutrino species, for neutrinos stated as species (else None): float, read-only.")
    m_ncdm = property(lambda self: self._parameters.get("m_ncdm"),
                      doc="The massive species' masses in eV (None unless stated as species): tuple, read-only.")
    t_ncdm = property(lambda self: self._parameters.get("t_ncdm"),
                      doc="The massive species' temperatures per T_CMB (None unless stated as species): tuple, read-only.")
    deg_ncdm = property(lambda self: self._parameters.get("deg_ncdm"),
                        doc="The massive species' degeneracies (None unless stated as species): tuple, read-only.")
    name = property(lambda self: self._name, doc="The model's name, or None: str, read-only.")
    omega_gamma = property(lambda self: self._typed.omega_gamma,
                           doc="Photons today; 0 without radiation: float, read-only.")
    omega_nu = property(lambda self: self._typed.omega_nu,
                        doc="Neutrinos today, massive ones included; 0 without radiation: float, read-only.")
    omega_k = property(lambda self: self._typed.omega_k,
                       doc="Curvature today, 1 - Omega_m - Omega_de - Omega_gamma - Omega_nu: float, read-only.")
    curvature_sign = property(lambda self: self._sign,
                              doc="The transverse form: 0 flat, +1 closed (sine), -1 open (hyperbolic sine): int, read-only.")
    evaluation = property(lambda self: _core.EVALUATIONS[self._evaluation],
                          doc="How distances, lookback times and ages are computed: \"fitted\" or \"integrated\", read-only.")

    def _arguments(self):
        """The keywords that make this model again (with Cosmology.flat when _flat)."""
        arguments = dict(self._parameters)
        if self._evaluation != _FITTED:  # the default is not shown
            arguments["evaluation"] = self.evaluation
        if self._flat:
            del arguments["omega_lambda"]
            return arguments
        return dict(arguments, curvature=_parameters.CURVATURE_NAMES[self._sign])

    def __repr__(self):
        arguments = self._arguments()
        if arguments.get("omega_b", 0.0) is None:  # not stated: the repr of models without it
            del arguments["omega_b"]
        if self._name is not None:
            arguments["name"] = self._name
        inner = ", ".join(f"{k}={v!r}" for k, v in arguments.items())
        return f"{type(self).__name__}{'.flat' if self._flat else ''}({inner})"

    def __reduce__(self):
        return _rebuild, (type(self), self._arguments(), self._flat, self._name)

    def __eq__(self, other):
        if type(other) is not type(self):
            return NotImplemented
        return (self._flat, self._arguments()) == (other._flat, other._arguments())

    def __hash__(self):
        return hash((type(self).__name__, self._flat, tuple(self._arguments().items())))

    # astropy

    @classmethod
    def from_astropy(cls, cosmo):
        """The model of an astropy LambdaCDM, wCDM or w0waCDM, or of their flat forms.

        Parameters
        ----------
        cosmo : astropy.cosmology.FLRW
            A LambdaCDM, wCDM, w0waCDM, FlatLambdaCDM, FlatwCDM or Flatw0waCDM with three
            neutrino species.

        Returns
        -------
        Cosmology
            The same model (made with Cosmology.flat for the flat forms), with its Ob0 and
            name.

        Raises
        ------
        TypeError
            For an object that is not an astropy FLRW model.
        ValueError
            For other dark energy or another number of neutrino species.

        See Also
        --------
        to_astropy

        Examples
        --------
        >>> import fentracosmology as fc
        >>> from astropy.cosmology import FlatLambdaCDM
        >>> fc.Cosmology.from_astropy(FlatLambdaCDM(H0=70, Om0=0.3))
        Cosmology.flat(omega_m=0.3, h=0.7, w0=-1.0, wa=0.0, t_cmb=0.0, n_eff=3.04, m_nu=(0.0, 0.0, 0.0))
        """
        return _astropy.from_astropy(cls, cosmo)

    def to_astropy(self):
        """The astropy model of this one.

        Returns
        -------
        astropy.cosmology.FLRW
            A (Flat)LambdaCDM, (Flat)wCDM or (Flat)w0waCDM with the same parameters
            (H0 = 100 h km/s/Mpc), with Ob0 and name.

        Raises
        ------
        ValueError
            Naming what astropy cannot hold: its neutrinos share N_eff equally among
            floor(N_eff) species at (4/11)^(1/3) T_CMB.

        See Also
        --------
        from_astropy

        Examples
        --------
        >>> import fentracosmology as fc
        >>> fc.Cosmology.flat(omega_m=0.3, h=0.7).to_astropy().name is None
        True
        >>> type(fc.Cosmology.flat(omega_m=0.3, h=0.7).to_astropy()).__name__
        'FlatLambdaCDM'
        """
        return _astropy.to_astropy(self)

    # The calls, from the caller's argument to the result, through one of the compiled
    # entry points. Every call of the precise method, in every model, goes through the
    # typed model's kernels, so that a model gives the same bits whichever way it was
    # written; only method="table" takes the library's cosmology class, and only its
    # distance communicates.

    def _method(self, method):
        precise = _choice("method", method, _METHODS)
        if not precise and self._model is None:
            raise ValueError(
                f"method='table' needs a cosmological constant without radiation (w0 = -1, "
                f"wa = 0, t_cmb = 0), not w0={self.w0!r}, wa={self.wa!r}, t_cmb={self.t_cmb!r}: "
                f"use method='precise'")
        return precise

    def _compute(self, quantity, flat, h_units=True, today=False):
        """The quantity at the flat float64 values, by the model's evaluation."""
        return _core.evaluate(self._typed, _CODE[quantity], flat, h_units, today,
                              self._evaluation)

    def _evaluate(self, quantity, values, h_units=True, today=False):
        return self._compute(quantity, values.to_compute, h_units, today)

    def _at_once(self, quantity, z, h_units, today=False):
        """The quantity at plain redshifts (see _FLOAT64) handed to the compiled call as they
        are, which gives what the general reading would (z's shape, a float for a float);
        None for any other z. Most calls of a likelihood are of this kind."""
        if type(z) is np.ndarray:
            if z.ndim == 1 and z.dtype is _FLOAT64:
                return _core.evaluate(self._typed, _CODE[quantity], z, h_units, today,
                                      self._evaluation)
        elif type(z) is float:
            return _core.evaluate_one(self._typed, _CODE[quantity], z, h_units, today,
                                      self._evaluation)
        return None

    def _distance(self, z, distance_type, units, method, comm):
        if type(method) is str and method == "precise":
            result = self._in_library_lengths(_DISTANCE_TYPES[distance_type], z, units, comm)
            if result is not None:
                return result
        if isinstance(method, str) and method == "precise":  # local: checked here alone
            unit = _values.DistanceUnit(units)
            _collective.communicator(comm)
            values = _values.redshifts(z)
            return unit.result(values, self._evaluate(_DISTANCE_TYPES[distance_type], values,
                                                      unit.h_units))

        # The table method, or a method this rank cannot read where the others may have
        # asked for the table: every check is inside the agreement, so that one rank's bad
        # keyword, model, communicator or part raises on every rank.
        def prepare():
            unit = _values.DistanceUnit(units)
            self._method(method)
            return unit, _collective.communicator(comm), _values.redshifts(z)

        unit, comm, values = _collective.agreed(_collective.agreement_comm(comm), prepare)
        return unit.result(values, _core.table_distance(self._model, values.to_compute,
                                                        distance_type, unit.h_units, comm))

    def _dimensionless(self, values, computed):
        return _values.fixed_result(values, computed, "1")

    def _fixed(self, quantity, z, comm, scale=None):
        """A quantity with one unit (the table's), h applied."""
        if comm is None and scale is None:
            result = self._at_once(quantity, z, False)
            if result is not None:
                return result
        _collective.communicator(comm)
        values = _values.redshifts(z)
        computed = self._evaluate(quantity, values, h_units=False)
        unit = _QUANTITY[quantity]["unit"]
        if scale is not None:
            computed, unit = scale(computed)
        return _values.fixed_result(values, computed, unit)

    def _in_library_lengths(self, quantity, z, units, comm):
        """_at_once where units is the name of the library's lengths ("Mpc/h", "Mpc") and no
        comm is given; else None."""
        if comm is None and type(units) is str:
            h_units = _LIBRARY_LENGTHS.get(units)
            if h_units is not None:
                return self._at_once(quantity, z, h_units)
        return None

    def _volume(self, quantity, z, units, comm, per_steradian):
        result = self._in_library_lengths(quantity, z, units, comm)
        if result is not None:
            return result
        unit = _values.DistanceUnit(units, power=3, per_steradian=per_steradian)
        _collective.communicator(comm)
        values = _values.redshifts(z)
        return unit.result(values, self._evaluate(quantity, values, unit.h_units))

    def comoving_distance(self, z, *, units="Mpc/h", method="precise", comm=None):
        r"""Line-of-sight comoving distance.

        Parameters
        ----------
        z : array_like, float or astropy.units.Quantity
            Redshifts, any shape: float64 or float32, integers, lists, a masked array (masked
            elements come back masked) or a dimensionless Quantity. NaN, infinite and
            z <= -1 give NaN.
        units : str or astropy.units.Unit, default "Mpc/h"
            Unit of the result: "Mpc/h" (h^-1 Mpc, independent of h), "Mpc" (h applied), an
            astropy length unit (a length / littleh for h^-1 lengths), which gives a Quantity
            in it, or its name ("Gpc", "kpc/h"), which gives plain numbers in it. A Quantity z
            gives a Quantity in the unit asked (Mpc / littleh for "Mpc/h").
        method : {"precise", "table"}, default "precise"
            ``"precise"``: fits of the integral, c = 299792.458 km/s. ``"table"``: the library's
            table method, c = 300000 km/s, about 1e-4 relative (models with w0 = -1, wa = 0 and
            t_cmb = 0 only).
        comm : mpi4py.MPI.Comm, optional
            Default ``MPI.COMM_WORLD``. With ``method="table"`` the call is collective over it
            (every rank calls it, in the same order, with its own part of z); otherwise the
            call is local.

        Returns
        -------
        numpy.ndarray, float or astropy.units.Quantity
            The comoving distance at each redshift, float64 of z's shape (a float for a
            scalar), in h^-1 Mpc or Mpc by ``units``; a Quantity for a Quantity z or an
            astropy unit.

        Raises
        ------
        ValueError
            For units or method not among the choices, or method="table" in a model with
            other dark energy or radiation.
        TypeError
            For redshifts that are complex, str, bool, None or objects.
        astropy.units.UnitTypeError
            For a Quantity z that is not dimensionless.

        See Also
        --------
        transverse_comoving_distance, redshift_at_distance : its inverse.

        Notes
        -----
        .. math:: D_C(z) = \frac{c}{H_0} \int_0^z \frac{dz'}{E(z')}, \qquad
                  E^2 = \Omega_m a^{-3} + \Omega_k a^{-2} + \Omega_\gamma a^{-4} (1 + \nu(a))
                  + \Omega_{de} a^{-3(1 + w_0 + w_a)} e^{-3 w_a (1 - a)}

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
        >>> c.comoving_distance([0.5, 1.0, 2.0], units="Mpc").round(1)
        array([1888.6, 3303.8, 5179.9])
        >>> round(c.comoving_distance(1.0), 1)  # h^-1 Mpc by default
        2312.7
        """
        return self._distance(z, 0, units, method, comm)

    def comoving_over_1pz(self, z, *, units="Mpc/h", method="precise", comm=None):
        """Line-of-sight comoving distance divided by 1 + z, whatever the curvature.

        Parameters
        ----------
        z : array_like, float or astropy.units.Quantity
            Redshifts, any shape: float64 or float32, integers, lists, a masked array (masked
            elements come back masked) or a dimensionless Quantity. NaN, infinite and
            z <= -1 give NaN.
        units : {"Mpc/h", "Mpc"} or astropy.units.Unit, default "Mpc/h"
            Unit of the result: h^-1 Mpc (independent of h), Mpc (h applied), or an astropy
            length unit (a length / littleh for h^-1 lengths), which gives a Quantity in it.
        method : {"precise", "table"}, default "precise"
            ``"precise"``: fits of the integral, c = 299792.458 km/s. ``"table"``: the library's
            table method, c = 300000 km/s, about 1e-4 relative (models with w0 = -1, wa = 0 and
            t_cmb = 0 only).
        comm : mpi4py.MPI.Comm, optional
            Default ``MPI.COMM_WORLD``. With ``method="table"`` the call is collective over it
            (every rank calls it, in the same order, with its own part of z); otherwise the
            call is local.

        Returns
        -------
        numpy.ndarray, float or astropy.units.Quantity
            D_C / (1 + z) at each redshift, float64 of z's shape (a float for a
            scalar), in h^-1 Mpc or Mpc by ``units``; a Quantity for a Quantity z or an
            astropy unit.

        Raises
        ------
        ValueError
            For units or method not among the choices, or method="table" in a model with
            other dark energy or radiation.
        TypeError
            For redshifts that are complex, str, bool, None or objects.
        astropy.units.UnitTypeError
            For a Quantity z that is not dimensionless.

        See Also
        --------
        comoving_distance, angular_diameter_distance : equal to it in flat models.

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
        >>> c.comoving_over_1pz([0.5, 1.0], units="Mpc").round(1)
        array([1259.1, 1651.9])
        """
        return self._distance(z, 1, units, method, comm)

    def angular_diameter_distance(self, z, *, units="Mpc/h", method="precise", comm=None):
        r"""Angular-diameter distance.

        Parameters
        ----------
        z : array_like, float or astropy.units.Quantity
            Redshifts, any shape: float64 or float32, integers, lists, a masked array (masked
            elements come back masked) or a dimensionless Quantity. NaN, infinite and
            z <= -1 give NaN.
        units : {"Mpc/h", "Mpc"} or astropy.units.Unit, default "Mpc/h"
            Unit of the result: h^-1 Mpc (independent of h), Mpc (h applied), or an astropy
            length unit (a length / littleh for h^-1 lengths), which gives a Quantity in it.
        method : {"precise", "table"}, default "precise"
            ``"precise"``: fits of the integral, c = 299792.458 km/s. ``"table"``: the library's
            table method, c = 300000 km/s, about 1e-4 relative (models with w0 = -1, wa = 0 and
            t_cmb = 0 only).
        comm : mpi4py.MPI.Comm, optional
            Default ``MPI.COMM_WORLD``. With ``method="table"`` the call is collective over it
            (every rank calls it, in the same order, with its own part of z); otherwise the
            call is local.

        Returns
        -------
        numpy.ndarray, float or astropy.units.Quantity
            The angular-diameter distance at each redshift, float64 of z's shape (a float for a
            scalar), in h^-1 Mpc or Mpc by ``units``; a Quantity for a Quantity z or an
            astropy unit.

        Raises
        ------
        ValueError
            For units or method not among the choices, or method="table" in a model with
            other dark energy or radiation.
        TypeError
            For redshifts that are complex, str, bool, None or objects.
        astropy.units.UnitTypeError
            For a Quantity z that is not dimensionless.

        See Also
        --------
        transverse_comoving_distance, angular_diameter_distance_z1z2, luminosity_distance

        Notes
        -----
        .. math:: D_A(z) = \frac{D_M(z)}{1 + z}

        with :math:`D_M` the transverse comoving distance.

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
        >>> c.angular_diameter_distance([0.5, 1.0, 2.0], units="Mpc").round(1)
        array([1259.1, 1651.9, 1726.6])
        """
        return self._distance(z, 2, units, method, comm)

    def luminosity_distance(self, z, *, units="Mpc/h", method="precise", comm=None):
        r"""Luminosity distance.

        Parameters
        ----------
        z : array_like, float or astropy.units.Quantity
            Redshifts, any shape: float64 or float32, integers, lists, a masked array (masked
            elements come back masked) or a dimensionless Quantity. NaN, infinite and
            z <= -1 give NaN.
        units : {"Mpc/h", "Mpc"} or astropy.units.Unit, default "Mpc/h"
            Unit of the result: h^-1 Mpc (independent of h), Mpc (h applied), or an astropy
            length unit (a length / littleh for h^-1 lengths), which gives a Quantity in it.
        method : {"precise", "table"}, default "precise"
            ``"precise"``: fits of the integral, c = 299792.458 km/s. ``"table"``: the library's
            table method, c = 300000 km/s, about 1e-4 relative (models with w0 = -1, wa = 0 and
            t_cmb = 0 only).
        comm : mpi4py.MPI.Comm, optional
            Default ``MPI.COMM_WORLD``. With ``method="table"`` the call is collective over it
            (every rank calls it, in the same order, with its own part of z); otherwise the
            call is local.

        Returns
        -------
        numpy.ndarray, float or astropy.units.Quantity
            The luminosity distance at each redshift, float64 of z's shape (a float for a
            scalar), in h^-1 Mpc or Mpc by ``units``; a Quantity for a Quantity z or an
            astropy unit.

        Raises
        ------
        ValueError
            For units or method not among the choices, or method="table" in a model with
            other dark energy or radiation.
        TypeError
            For redshifts that are complex, str, bool, None or objects.
        astropy.units.UnitTypeError
            For a Quantity z that is not dimensionless.

        See Also
        --------
        distance_modulus, angular_diameter_distance, redshift_at : its inverse.

        Notes
        -----
        .. math:: D_L(z) = (1 + z)\, D_M(z)

        with :math:`D_M` the transverse comoving distance.

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
        >>> c.luminosity_distance([0.5, 1.0, 2.0], units="Mpc").round(1)
        array([ 2832.9,  6607.7, 15539.6])
        >>> c.luminosity_distance([0.5, 1.0], method="table").round(1)  # c = 300000 km/s
        array([1984.4, 4628.6])
        """
        return self._distance(z, 3, units, method, comm)

    def transverse_comoving_distance(self, z, *, units="Mpc/h", comm=None):
        r"""Transverse comoving distance (equal to the line-of-sight one in flat models).

        Parameters
        ----------
        z : array_like, float or astropy.units.Quantity
            Redshifts, any shape: float64 or float32, integers, lists, a masked array (masked
            elements come back masked) or a dimensionless Quantity. NaN, infinite and
            z <= -1 give NaN.
        units : {"Mpc/h", "Mpc"} or astropy.units.Unit, default "Mpc/h"
            Unit of the result: h^-1 Mpc (independent of h), Mpc (h applied), or an astropy
            length unit (a length / littleh for h^-1 lengths), which gives a Quantity in it.
        comm : mpi4py.MPI.Comm, optional
            Checked, not used: the call is local to its process. Default ``MPI.COMM_WORLD``.

        Returns
        -------
        numpy.ndarray, float or astropy.units.Quantity
            The transverse comoving distance at each redshift, float64 of z's shape (a float for a
            scalar), in h^-1 Mpc or Mpc by ``units``; a Quantity for a Quantity z or an
            astropy unit.

        Raises
        ------
        ValueError
            For units not among the choices.
        TypeError
            For redshifts that are complex, str, bool, None or objects.
        astropy.units.UnitTypeError
            For a Quantity z that is not dimensionless.

        See Also
        --------
        comoving_distance, angular_diameter_distance

        Notes
        -----
        .. math:: D_M = \begin{cases}
                  \frac{D_H}{\sqrt{\Omega_k}} \sinh\left(\sqrt{\Omega_k}\, D_C / D_H\right)
                  & \Omega_k > 0 \\
                  D_C & \Omega_k = 0 \\
                  \frac{D_H}{\sqrt{-\Omega_k}} \sin\left(\sqrt{-\Omega_k}\, D_C / D_H\right)
                  & \Omega_k < 0 \end{cases}

        with :math:`D_H = c / H_0`; ``curvature`` decides the form.

        Examples
        --------
        >>> import fentracosmology as fc
        >>> closed = fc.Cosmology(omega_m=0.3, omega_lambda=0.8, h=0.7)
        >>> closed.transverse_comoving_distance([0.5, 1.0], units="Mpc").round(1)
        array([1921.1, 3373.1])
        >>> closed.comoving_distance([0.5, 1.0], units="Mpc").round(1)
        array([1927.6, 3408.9])
        """
        result = self._in_library_lengths("transverse_comoving", z, units, comm)
        if result is not None:
            return result
        unit = _values.DistanceUnit(units)
        _collective.communicator(comm)
        values = _values.redshifts(z)
        return unit.result(values, self._evaluate("transverse_comoving", values, unit.h_units))

    def angular_diameter_distance_z1z2(self, z1, z2, *, units="Mpc/h", comm=None):
        r"""Angular-diameter distance of z2 seen from z1.

        Parameters
        ----------
        z1, z2 : array_like, float or astropy.units.Quantity
            Redshifts of the observer and of the source, broadcast against each other
            (numpy's rules); as z of comoving_distance.
        units : {"Mpc/h", "Mpc"} or astropy.units.Unit, default "Mpc/h"
            Unit of the result: h^-1 Mpc (independent of h), Mpc (h applied), or an astropy
            length unit (a length / littleh for h^-1 lengths), which gives a Quantity in it.
        comm : mpi4py.MPI.Comm, optional
            Checked, not used: the call is local to its process. Default ``MPI.COMM_WORLD``.

        Returns
        -------
        numpy.ndarray, float or astropy.units.Quantity
            The distance at each pair, float64, of the broadcast shape, in h^-1 Mpc or Mpc by
            ``units``; NaN where z2 < z1.

        Raises
        ------
        ValueError
            For z1 and z2 of shapes that do not broadcast, or units not among the choices.
        TypeError
            For redshifts that are complex, str, bool, None or objects.
        astropy.units.UnitTypeError
            For a Quantity z that is not dimensionless.

        See Also
        --------
        angular_diameter_distance : the case z1 = 0.

        Notes
        -----
        .. math:: D_A(z_1, z_2) = \frac{S_k\left(D_C(z_2) - D_C(z_1)\right)}{1 + z_2}

        with :math:`S_k` the transverse form of the curvature.

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
        >>> c.angular_diameter_distance_z1z2(0.5, [1.0, 2.0], units="Mpc").round(1)
        array([ 707.6, 1097.1])
        """
        unit = _values.DistanceUnit(units)
        _collective.communicator(comm)
        near, far = _values.redshifts(z1), _values.redshifts(z2)
        values, first, second = _values.broadcast_pair(near, far)
        return unit.result(values, _core.angular_diameter_between(self._typed, first, second,
                                                                  unit.h_units))

    def distance_modulus(self, z, *, comm=None):
        r"""Distance modulus.

        Parameters
        ----------
        z : array_like, float or astropy.units.Quantity
            Redshifts, any shape: float64 or float32, integers, lists, a masked array (masked
            elements come back masked) or a dimensionless Quantity. NaN, infinite and
            z <= -1 give NaN.
        comm : mpi4py.MPI.Comm, optional
            Checked, not used: the call is local to its process. Default ``MPI.COMM_WORLD``.

        Returns
        -------
        numpy.ndarray, float or astropy.units.Quantity
            The distance modulus at each redshift, float64 of z's shape (a float for a
            scalar), in mag (h applied); a Quantity for a Quantity z.

        Raises
        ------
        TypeError
            For redshifts that are complex, str, bool, None or objects.
        astropy.units.UnitTypeError
            For a Quantity z that is not dimensionless.

        See Also
        --------
        luminosity_distance, redshift_at : its inverse.

        Notes
        -----
        .. math:: \mu(z) = 5 \log_{10} \frac{D_L(z)}{10\,\mathrm{pc}}

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
        >>> c.distance_modulus([0.1, 1.0]).round(3)
        array([38.315, 44.1  ])
        """
        return self._fixed("distance_modulus", z, comm)

    def lookback_time(self, z, *, comm=None):
        r"""Lookback time: the age of the universe today less its age at z.

        Parameters
        ----------
        z : array_like, float or astropy.units.Quantity
            Redshifts, any shape: float64 or float32, integers, lists, a masked array (masked
            elements come back masked) or a dimensionless Quantity. NaN, infinite and
            z <= -1 give NaN.
        comm : mpi4py.MPI.Comm, optional
            Checked, not used: the call is local to its process. Default ``MPI.COMM_WORLD``.

        Returns
        -------
        numpy.ndarray, float or astropy.units.Quantity
            The lookback time at each redshift, float64 of z's shape (a float for a
            scalar), in Gyr (h applied); a Quantity for a Quantity z.

        Raises
        ------
        TypeError
            For redshifts that are complex, str, bool, None or objects.
        astropy.units.UnitTypeError
            For a Quantity z that is not dimensionless.

        See Also
        --------
        age, redshift_at : its inverse.

        Notes
        -----
        .. math:: t_L(z) = \frac{1}{H_0} \int_0^z \frac{dz'}{(1 + z') E(z')}

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
        >>> c.lookback_time([0.5, 1.0]).round(3)
        array([5.041, 7.715])
        """
        return self._fixed("lookback_time", z, comm)

    def age(self, z, *, comm=None):
        r"""Age of the universe at z.

        Parameters
        ----------
        z : array_like, float or astropy.units.Quantity
            Redshifts, any shape: float64 or float32, integers, lists, a masked array (masked
            elements come back masked) or a dimensionless Quantity. NaN, infinite and
            z <= -1 give NaN.
        comm : mpi4py.MPI.Comm, optional
            Checked, not used: the call is local to its process. Default ``MPI.COMM_WORLD``.

        Returns
        -------
        numpy.ndarray, float or astropy.units.Quantity
            The age at each redshift, float64 of z's shape (a float for a
            scalar), in Gyr (h applied); a Quantity for a Quantity z.

        Raises
        ------
        TypeError
            For redshifts that are complex, str, bool, None or objects.
        astropy.units.UnitTypeError
            For a Quantity z that is not dimensionless.

        See Also
        --------
        lookback_time

        Notes
        -----
        .. math:: t(z) = \frac{1}{H_0} \int_z^\infty \frac{dz'}{(1 + z') E(z')}

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
        >>> round(c.age(0.0), 3)
        13.467
        """
        return self._fixed("age", z, comm)

    def comoving_volume(self, z, *, units="Mpc/h", comm=None):
        r"""Comoving volume out to z over the whole sky.

        Parameters
        ----------
        z : array_like, float or astropy.units.Quantity
            Redshifts, any shape: float64 or float32, integers, lists, a masked array (masked
            elements come back masked) or a dimensionless Quantity. NaN, infinite and
            z <= -1 give NaN.
        units : {"Mpc/h", "Mpc"} or astropy.units.Unit, default "Mpc/h"
            Unit of the result: h^-3 Mpc^3, Mpc^3 (h applied), or an astropy volume unit
            (with littleh^-3 for h^-3 volumes), which gives a Quantity in it.
        comm : mpi4py.MPI.Comm, optional
            Checked, not used: the call is local to its process. Default ``MPI.COMM_WORLD``.

        Returns
        -------
        numpy.ndarray, float or astropy.units.Quantity
            The volume at each redshift, float64, of z's shape (a float for a scalar), in
            h^-3 Mpc^3 or Mpc^3 by ``units``.

        Raises
        ------
        ValueError
            For units not among the choices.
        TypeError
            For redshifts that are complex, str, bool, None or objects.
        astropy.units.UnitTypeError
            For a Quantity z that is not dimensionless.

        See Also
        --------
        differential_comoving_volume, redshift_at : its inverse.

        Notes
        -----
        .. math:: V_C(z) = 4\pi \int_0^z D_H \frac{D_M(z')^2}{E(z')}\, dz'

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
        >>> (c.comoving_volume([0.5, 1.0], units="Mpc") / 1e9).round(3)  # Gpc^3
        array([ 28.218, 151.057])
        """
        return self._volume("comoving_volume", z, units, comm, per_steradian=False)

    def differential_comoving_volume(self, z, *, units="Mpc/h", comm=None):
        r"""Comoving volume per steradian per unit redshift.

        Parameters
        ----------
        z : array_like, float or astropy.units.Quantity
            Redshifts, any shape: float64 or float32, integers, lists, a masked array (masked
            elements come back masked) or a dimensionless Quantity. NaN, infinite and
            z <= -1 give NaN.
        units : {"Mpc/h", "Mpc"} or astropy.units.Unit, default "Mpc/h"
            Unit of the result: h^-3 Mpc^3 / sr, Mpc^3 / sr (h applied), or an astropy unit
            of volume / sr, which gives a Quantity in it.
        comm : mpi4py.MPI.Comm, optional
            Checked, not used: the call is local to its process. Default ``MPI.COMM_WORLD``.

        Returns
        -------
        numpy.ndarray, float or astropy.units.Quantity
            dV/dz/dOmega at each redshift, float64, of z's shape (a float for a scalar), in
            h^-3 Mpc^3 / sr or Mpc^3 / sr by ``units``.

        Raises
        ------
        ValueError
            For units not among the choices.
        TypeError
            For redshifts that are complex, str, bool, None or objects.
        astropy.units.UnitTypeError
            For a Quantity z that is not dimensionless.

        See Also
        --------
        comoving_volume

        Notes
        -----
        .. math:: \frac{dV_C}{dz\, d\Omega} = \frac{D_H D_M(z)^2}{E(z)}

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
        >>> (c.differential_comoving_volume([0.5, 1.0], units="Mpc") / 1e9).round(4)
        array([11.6734, 26.5508])
        """
        return self._volume("differential_comoving_volume", z, units, comm, per_steradian=True)

    def kpc_proper_per_arcmin(self, z, *, comm=None):
        """Proper transverse length of one arcminute at z.

        Parameters
        ----------
        z : array_like, float or astropy.units.Quantity
            Redshifts, any shape: float64 or float32, integers, lists, a masked array (masked
            elements come back masked) or a dimensionless Quantity. NaN, infinite and
            z <= -1 give NaN.
        comm : mpi4py.MPI.Comm, optional
            Checked, not used: the call is local to its process. Default ``MPI.COMM_WORLD``.

        Returns
        -------
        numpy.ndarray, float or astropy.units.Quantity
            The length at each redshift, float64 of z's shape (a float for a
            scalar), in kpc / arcmin (h applied); a Quantity for a Quantity z.

        Raises
        ------
        TypeError
            For redshifts that are complex, str, bool, None or objects.
        astropy.units.UnitTypeError
            For a Quantity z that is not dimensionless.

        See Also
        --------
        kpc_comoving_per_arcmin, angular_diameter_distance

        Notes
        -----
        :math:`D_A(z)` times one arcminute in radians, in kpc.

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
        >>> c.kpc_proper_per_arcmin([0.5, 1.0]).round(2)
        array([366.25, 480.52])
        """
        return self._fixed("kpc_proper_per_arcmin", z, comm)

    def kpc_comoving_per_arcmin(self, z, *, comm=None):
        """Comoving transverse length of one arcminute at z.

        Parameters
        ----------
        z : array_like, float or astropy.units.Quantity
            Redshifts, any shape: float64 or float32, integers, lists, a masked array (masked
            elements come back masked) or a dimensionless Quantity. NaN, infinite and
            z <= -1 give NaN.
        comm : mpi4py.MPI.Comm, optional
            Checked, not used: the call is local to its process. Default ``MPI.COMM_WORLD``.

        Returns
        -------
        numpy.ndarray, float or astropy.units.Quantity
            The length at each redshift, float64 of z's shape (a float for a
            scalar), in kpc / arcmin (h applied); a Quantity for a Quantity z.

        Raises
        ------
        TypeError
            For redshifts that are complex, str, bool, None or objects.
        astropy.units.UnitTypeError
            For a Quantity z that is not dimensionless.

        See Also
        --------
        kpc_proper_per_arcmin, transverse_comoving_distance

        Notes
        -----
        :math:`D_M(z)` times one arcminute in radians, in kpc.

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
        >>> c.kpc_comoving_per_arcmin([0.5, 1.0]).round(2)
        array([549.38, 961.04])
        """
        return self._fixed("kpc_comoving_per_arcmin", z, comm)

    def growth(self, z, *, normalisation="a", method="precise", comm=None):
        r"""Linear growth factor D(z), on the growing mode.

        Parameters
        ----------
        z : array_like, float or astropy.units.Quantity
            Redshifts, any shape: float64 or float32, integers, lists, a masked array (masked
            elements come back masked) or a dimensionless Quantity. NaN, infinite and
            z <= -1 give NaN.
        normalisation : {"a", "today"}, default "a"
            ``"a"``: D -> a early on, so D = a for Omega_m = 1 (not 1 today; with radiation
            D -> a + 2 a_eq / 3, the Meszaros growing mode). ``"today"``: D(0) = 1. The C++
            forms default to ``"today"``.
        method : {"precise", "table"}, default "precise"
            ``"precise"``: fits on fixed grids. ``"table"``: the library's 10001-entry table
            (-1 < z <= 0 gives today's value; models with w0 = -1, wa = 0 and t_cmb = 0 only).
            No speed of light enters.
        comm : mpi4py.MPI.Comm, optional
            Checked, not used: the call is local to its process. Default ``MPI.COMM_WORLD``.

        Returns
        -------
        numpy.ndarray, float or astropy.units.Quantity
            D at each redshift, dimensionless float64 of z's shape (a float for a scalar).

        Raises
        ------
        ValueError
            For normalisation or method not among the choices, or method="table" in a model
            with other dark energy or radiation.
        TypeError
            For redshifts that are complex, str, bool, None or objects.

        See Also
        --------
        growth_rate

        Notes
        -----
        With a cosmological constant and no radiation

        .. math:: D(a) = \frac{5 \Omega_m}{2} E(a) \int_0^a \frac{da'}{(a' E(a'))^3};

        otherwise D solves the linear growth equation, radiation and massive neutrinos smooth.

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
        >>> c.growth([0.0, 1.0]).round(4)
        array([0.779 , 0.4766])
        >>> c.growth([0.0, 1.0], normalisation="today").round(4)
        array([1.    , 0.6118])
        """
        today = _choice("normalisation", normalisation, _NORMALISATIONS)
        precise = self._method(method)
        comm = _collective.communicator(comm)
        values = _values.redshifts(z)
        if precise:
            return self._dimensionless(values, self._evaluate("growth", values, today=today))
        return self._dimensionless(
            values, _core.table_growth(self._model, values.to_compute, today, comm))

    def growth_rate(self, z, *, comm=None):
        r"""Linear growth rate, precise method.

        Parameters
        ----------
        z : array_like, float or astropy.units.Quantity
            Redshifts, any shape: float64 or float32, integers, lists, a masked array (masked
            elements come back masked) or a dimensionless Quantity. NaN, infinite and
            z <= -1 give NaN.
        comm : mpi4py.MPI.Comm, optional
            Checked, not used: the call is local to its process. Default ``MPI.COMM_WORLD``.

        Returns
        -------
        numpy.ndarray, float or astropy.units.Quantity
            f at each redshift, dimensionless float64 of z's shape (a float for a scalar).

        Raises
        ------
        TypeError
            For redshifts that are complex, str, bool, None or objects.
        astropy.units.UnitTypeError
            For a Quantity z that is not dimensionless.

        See Also
        --------
        growth

        Notes
        -----
        .. math:: f(z) = \frac{d \ln D}{d \ln a}

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
        >>> c.growth_rate([0.0, 1.0]).round(4)
        array([0.5128, 0.8693])
        """
        if comm is None:
            result = self._at_once("growth_rate", z, True)
            if result is not None:
                return result
        _collective.communicator(comm)
        values = _values.redshifts(z)
        return self._dimensionless(values, self._evaluate("growth_rate", values))

    def hubble(self, z, *, comm=None):
        """Expansion rate in h km/s/Mpc, 100 today whatever h.

        Parameters
        ----------
        z : array_like, float or astropy.units.Quantity
            Redshifts, any shape: float64 or float32, integers, lists, a masked array (masked
            elements come back masked) or a dimensionless Quantity. NaN, infinite and
            z <= -1 give NaN.
        comm : mpi4py.MPI.Comm, optional
            Checked, not used: the call is local to its process. Default ``MPI.COMM_WORLD``.

        Returns
        -------
        numpy.ndarray, float or astropy.units.Quantity
            100 E(z) at each redshift, float64 of z's shape (a float for a scalar), in
            h km/s/Mpc; a Quantity z gives littleh km / (s Mpc) (astropy.cosmology.units),
            which astropy's with_H0 equivalency turns into km / (s Mpc).

        Raises
        ------
        TypeError
            For redshifts that are complex, str, bool, None or objects.
        astropy.units.UnitTypeError
            For a Quantity z that is not dimensionless.

        See Also
        --------
        H : with h applied.
        efunc : E(z).

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
        >>> c.hubble([0.0, 1.0]).round(3)
        array([100.   , 176.068])
        """
        if comm is None:
            result = self._at_once("hubble", z, True)
            if result is not None:
                return result
        _collective.communicator(comm)
        values = _values.redshifts(z)
        return _values.fixed_result(values, self._evaluate("hubble", values), "h km/s/Mpc")

    def efunc(self, z, *, comm=None):
        r"""Dimensionless expansion rate E(z) = H(z) / H0.

        Parameters
        ----------
        z : array_like, float or astropy.units.Quantity
            Redshifts, any shape: float64 or float32, integers, lists, a masked array (masked
            elements come back masked) or a dimensionless Quantity. NaN, infinite and
            z <= -1 give NaN.
        comm : mpi4py.MPI.Comm, optional
            Checked, not used: the call is local to its process. Default ``MPI.COMM_WORLD``.

        Returns
        -------
        numpy.ndarray, float or astropy.units.Quantity
            E at each redshift, dimensionless float64 of z's shape (a float for a scalar).

        Raises
        ------
        TypeError
            For redshifts that are complex, str, bool, None or objects.
        astropy.units.UnitTypeError
            For a Quantity z that is not dimensionless.

        See Also
        --------
        hubble, H

        Notes
        -----
        .. math:: E^2(a) = \Omega_m a^{-3} + \Omega_k a^{-2}
                  + \Omega_\gamma a^{-4} (1 + \nu(a))
                  + \Omega_{de} a^{-3(1 + w_0 + w_a)} e^{-3 w_a (1 - a)}

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
        >>> c.efunc([0.0, 1.0]).round(5)
        array([1.     , 1.76068])
        """
        return self._fixed("hubble", z, comm, scale=lambda hubble: (np.divide(hubble, 100.0, out=hubble), "1"))

    def H(self, z, *, comm=None):  # noqa: N802 (astropy's name)
        """Expansion rate in km/s/Mpc, h applied.

        Parameters
        ----------
        z : array_like, float or astropy.units.Quantity
            Redshifts, any shape: float64 or float32, integers, lists, a masked array (masked
            elements come back masked) or a dimensionless Quantity. NaN, infinite and
            z <= -1 give NaN.
        comm : mpi4py.MPI.Comm, optional
            Checked, not used: the call is local to its process. Default ``MPI.COMM_WORLD``.

        Returns
        -------
        numpy.ndarray, float or astropy.units.Quantity
            100 h E(z) at each redshift, float64 of z's shape (a float for a scalar), in
            km/s/Mpc.

        Raises
        ------
        TypeError
            For redshifts that are complex, str, bool, None or objects.
        astropy.units.UnitTypeError
            For a Quantity z that is not dimensionless.

        See Also
        --------
        hubble : without h.
        efunc

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
        >>> c.H([0.0, 1.0]).round(3)
        array([ 70.   , 123.248])
        """
        return self._fixed("hubble", z, comm, scale=lambda hubble: (np.multiply(hubble, self.h, out=hubble), "km/s/Mpc"))

    def redshift_at_distance(self, d, *, units="Mpc/h", comm=None):
        """The redshift whose comoving distance is d: the inverse of comoving_distance.

        Precise method, c = 299792.458 km/s.

        Parameters
        ----------
        d : array_like, float or astropy.units.Quantity
            Comoving distances, any shape, masked or not; a length Quantity is read in its own
            unit (Mpc / littleh for h^-1 Mpc). Negative, NaN, or at or beyond the particle
            horizon give NaN.
        units : str or astropy.units.Unit, default "Mpc/h"
            The unit of plain numbers d: "Mpc/h", "Mpc", an astropy length unit (a length /
            littleh for h^-1 lengths) or its name ("Gpc", "kpc/h").
        comm : mpi4py.MPI.Comm, optional
            Checked, not used: the call is local to its process. Default ``MPI.COMM_WORLD``.

        Returns
        -------
        numpy.ndarray, float or astropy.units.Quantity
            The redshift at each distance, dimensionless float64 of d's shape (a float for a
            scalar; a dimensionless Quantity for a Quantity d).

        Raises
        ------
        ValueError
            For units not among the choices.
        TypeError
            For distances that are complex, str, bool, None or objects.
        astropy.units.UnitTypeError
            For a Quantity d that is not a length.

        See Also
        --------
        comoving_distance, redshift_at

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
        >>> d = c.comoving_distance([0.5, 1.0], units="Mpc")
        >>> c.redshift_at_distance(d, units="Mpc").round(9)
        array([0.5, 1. ])
        """
        plain_unit = _values.DistanceUnit(units)
        _collective.communicator(comm)
        values, h_units = _values.distances(d, plain_unit)
        return self._dimensionless(
            values, _core.redshift_at(self._typed, _CODE["comoving"], values.to_compute,
                                      h_units, self._evaluation))

    def redshift_at(self, quantity, values, *, units=None, comm=None):
        """The redshift at which a quantity takes each of the values.

        Parameters
        ----------
        quantity : str
            The inverted quantity, by its method ("comoving_distance", "luminosity_distance",
            "distance_modulus", "lookback_time", "comoving_volume") or by its name in
            QUANTITIES ("comoving", "luminosity").
        values : array_like, float or astropy.units.Quantity
            The values, any shape, masked or not; a Quantity is read in its own unit. Values
            the model does not reach give NaN.
        units : str or astropy.units.Unit, optional
            The unit of plain numbers, with the meaning it has in the forward call: for
            lengths and volumes "Mpc/h" (the default), "Mpc", an astropy unit or its name
            ("Gpc", "kpc/h", u.Gpc**3; a length names its cube for the volume); for
            lookback_time a time (default Gyr, also u.Myr or "Myr"); for distance_modulus
            mag (the default).
        comm : mpi4py.MPI.Comm, optional
            Checked, not used: the call is local to its process. Default ``MPI.COMM_WORLD``.

        Returns
        -------
        numpy.ndarray, float or astropy.units.Quantity
            The redshift at each value, dimensionless float64 of values' shape (a float for a
            scalar; a dimensionless Quantity for a Quantity). From fits, about 1e-9 in 1 + z.

        Raises
        ------
        ValueError
            For a quantity without an inverse or units not among the choices.
        astropy.units.UnitTypeError
            For a Quantity or a unit that does not fit the quantity.

        See Also
        --------
        redshift_at_distance

        Examples
        --------
        >>> import fentracosmology as fc
        >>> c = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
        >>> c.redshift_at("luminosity_distance", [1000.0, 6000.0], units="Mpc").round(6)
        array([0.203636, 0.924888])
        >>> round(c.redshift_at("lookback_time", 5.0), 6)  # Gyr
        0.49431
        """
        name = _choice("quantity", quantity, _INVERTIBLE)
        plain_unit = _plain_unit(name, units)
        _collective.communicator(comm)
        read, h_units = _values.measured(values, lambda: _measures(name), plain_unit, quantity)
        return self._dimensionless(
            read, _core.redshift_at(self._typed, _CODE[name], read.to_compute, h_units,
                                    self._evaluation))


_QUANTITY = {q["name"]: q for q in QUANTITIES}


def from_class(params):
    """The model a CLASS parameter dict states, with CLASS's keys and defaults.

    Parameters
    ----------
    params : dict
        CLASS's input keys: ``h`` or ``H0`` (default h = 0.67810), ``Omega_b`` or
        ``omega_b`` (omega_b 0.02238280), ``Omega_cdm`` or ``omega_cdm`` (omega_cdm
        0.1201075), ``Omega_k`` (0), ``T_cmb`` (2.7255 K), ``N_ur`` (3.044; beside massive
        species, what makes N_eff 3.044), ``N_ncdm``, ``m_ncdm`` (eV), ``T_ncdm``
        (0.71611), ``deg_ncdm`` (1) (numbers, sequences or CLASS's comma-separated
        strings), ``Omega_Lambda``, ``Omega_fld``, ``w0_fld`` (-1), ``wa_fld`` (0).

    Returns
    -------
    Cosmology
        The model, its neutrinos stated as species; the dark energy not given closes the
        budget as in CLASS (one dark energy: Omega_Lambda = 0 for a fluid).

    Raises
    ------
    ValueError
        For a key that changes the background and that the model does not hold (named),
        or a value out of its range. Keys that do not change it (A_s, n_s, output,
        precision settings) are ignored.
    TypeError
        For params that is not a mapping.

    See Also
    --------
    from_camb, Cosmology

    Examples
    --------
    >>> import fentracosmology as fc
    >>> c = fc.from_class({"h": 0.6766, "omega_b": 0.02242, "omega_cdm": 0.11933,
    ...                    "N_ur": 2.0328, "N_ncdm": 1, "m_ncdm": 0.06})
    >>> round(c.omega_m, 6), round(c.omega_b, 6), c.n_ur, c.m_ncdm, c.t_ncdm
    (0.309641, 0.048975, 2.0328, (0.06,), (0.71611,))
    >>> round(c.comoving_distance(1.0, units="Mpc"), 3)
    3395.686
    """
    return _boltzmann.from_class(Cosmology, params)


def from_camb(H0, **arguments):  # noqa: N803 (CAMB's names)
    """The model of CAMB's ``set_cosmology`` and ``set_dark_energy`` arguments.

    Parameters
    ----------
    H0 : float
        The Hubble constant in km/s/Mpc (needed).
    **arguments
        CAMB's names, with CAMB's defaults: ``ombh2`` (0.022), ``omch2`` (0.12), ``omk``
        (0), ``mnu`` (0.06 eV), ``nnu`` (3.044), ``num_massive_neutrinos`` (1),
        ``neutrino_hierarchy`` ("degenerate" only), ``TCMB`` (2.7255 K), ``w`` (-1),
        ``wa`` (0).

    Returns
    -------
    Cosmology
        The model: mnu split equally among the massive species; each species, massive or
        not, carries nnu / 3 at (4/11)^(1/3) T_CMB; mnu is taken as the masses' sum (CAMB
        derives its physical masses from Omega_nu h^2 = mnu / 93.14 eV, a difference of
        about 1e-3 in Omega_nu).

    Raises
    ------
    TypeError
        For an argument CAMB's background does not take (named).
    ValueError
        For a hierarchy other than "degenerate", masses without massive species, or a
        value out of its range.

    See Also
    --------
    from_class

    Examples
    --------
    >>> import fentracosmology as fc
    >>> c = fc.from_camb(H0=67.66, ombh2=0.02242, omch2=0.11933, mnu=0.06)
    >>> c.h, round(c.omega_m, 6), round(c.n_eff, 4), c.m_ncdm
    (0.6766, 0.309641, 3.044, (0.06,))
    >>> round(c.comoving_distance(1.0, units="Mpc"), 3)
    3395.673
    """
    return _boltzmann.from_camb(Cosmology, H0, **arguments)


def _measures(name):
    """The astropy units a Quantity of the invertible quantity `name` is read in, with
    whether each is an h^-1 unit."""
    if name == "distance_modulus":
        return [(_values.fixed_unit("mag"), False)]
    if name == "lookback_time":
        return [(_values.fixed_unit("Gyr"), False)]
    power = 3 if name == "comoving_volume" else 1
    return [(_values.length_units(False, power), False), (_values.length_units(True, power), True)]


def _plain_unit(name, units):
    """The unit plain numbers of the invertible quantity `name` are given in (units=None:
    the library's, h^-1 Mpc for lengths and volumes)."""
    unit = _QUANTITY[name]["unit"]
    if name in ("distance_modulus", "lookback_time"):
        return _values.FixedUnit(units, unit, name)
    return _values.DistanceUnit("Mpc/h" if units is None else units,
                                power=3 if name == "comoving_volume" else 1)


def _refuse_bounce(omega_m, omega_lambda):
    earliest = _core.Model(omega_m, omega_lambda, 1.0, 0).earliest_scale_factor()
    if earliest > 0.0:
        raise ValueError(
            f"omega_m={omega_m!r}, omega_lambda={omega_lambda!r}: the model has no big bang "
            f"(going back in time it bounces at a = {earliest:.6g}); lower omega_lambda or "
            f"raise omega_m")


# The published parameter sets, as astropy has them (flat; their T_CMB, N_eff and masses),
# made on first use.
_PRESETS = {"planck18": "Planck18", "planck15": "Planck15", "wmap9": "WMAP9"}


def __getattr__(name):
    if name not in _PRESETS:
        raise AttributeError(f"module {__name__!r} has no attribute {name!r}")
    stated = _core.TypedModel.preset(name).parameters
    parameters = {k: stated[k] for k in ("omega_m", "h", "w0", "wa", "t_cmb", "n_eff", "m_nu",
                                         "omega_b")}
    model = Cosmology.flat(name=_PRESETS[name], **parameters)
    globals()[name] = model
    return model


def _time_distance_call(model, z, distance_type, h_units, precise, comm):
    """Seconds the library's attribute call alone takes on the laid-out parts (benchmarks);
    collective, needs MPI windows."""
    _collective.require_windows()
    return _core._time_distance_call(model._model, z, distance_type, h_units, precise, comm)


def _hubble_on_attribute(model, z, comm):
    """H through the library's attribute form (collective, needs MPI windows): the
    reference the typed model's expansion rate is compared with."""
    _collective.require_windows()
    return _core._hubble_on_attribute(model._model, z, comm)


# Many models per call (its own module; it builds on Cosmology's checks and units).
from ._batch import CosmologyBatch  # noqa: E402
CosmologyBatch.__module__ = __name__
