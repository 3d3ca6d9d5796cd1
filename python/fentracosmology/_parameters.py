"""The parameters of a model: each checked once, at construction, with its name in the
error; the model's keywords, defaults and other names in one table, so that a parameter
is one more row."""

import math
import numbers

import numpy as np

# h above this is taken for H0 itself: 70 where 0.7 was meant gives distances in Mpc 100
# times too small.
H_LARGEST = 10.0
CURVATURE_SIGNS = {"flat": 0, "closed": 1, "open": -1}
CURVATURE_NAMES = {sign: name for name, sign in CURVATURE_SIGNS.items()}

# Keyword, other names it may be given by, and its check beyond being a finite real (the
# compiled model checks the ranges of the others, naming them: ValueError).
_POSITIVE = "positive"
_HUBBLE = "hubble"
_MASSES = "masses"
PARAMETERS = (
    ("omega_m", (), _POSITIVE),
    ("omega_lambda", ("omega_de",), None),
    ("h", (), _HUBBLE),
    ("w0", (), None),
    ("wa", (), None),
    ("t_cmb", (), None),
    ("n_eff", (), None),
    ("m_nu", (), _MASSES),
)
# The dark energy, radiation and neutrinos of a model that has none beyond a cosmological
# constant; N_eff is the standard value, read only with radiation.
MODEL_DEFAULTS = {"w0": -1.0, "wa": 0.0, "t_cmb": 0.0, "n_eff": 3.046, "m_nu": (0.0, 0.0, 0.0)}
NEUTRINO_SPECIES = 3


def real_parameter(name, value):
    if isinstance(value, (bool, np.bool_)) or not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a real number, not {type(value).__name__}")
    value = float(value)
    if not math.isfinite(value):
        raise ValueError(f"{name} must be finite, not {value}")
    return value


def masses(name, value):
    """Three neutrino masses in eV, as a tuple of floats."""
    if isinstance(value, (str, bytes)) or np.ndim(value) != 1 or len(value) != NEUTRINO_SPECIES:
        raise TypeError(f"{name} must be {NEUTRINO_SPECIES} masses in eV, such as (0, 0, 0.06), "
                        f"not {value!r}")
    return tuple(real_parameter(f"{name}[{i}]", m) for i, m in enumerate(value))


def _check(name, value, rule):
    if rule == _POSITIVE and not value > 0:
        raise ValueError(f"{name} must be positive, not {value} (a model without matter has "
                         f"no big bang and no growth)")
    if rule == _HUBBLE and not 0 < value <= H_LARGEST:
        raise ValueError(f"h must be in (0, {H_LARGEST:g}], not {value}: h is H0 / 100, "
                         f"e.g. h=0.7 for H0 = 70 km/s/Mpc")


def resolve(given, defaults):
    """The checked parameters, in PARAMETERS order, from the keywords given (None where
    not given; an other name counts as the keyword) and the defaults."""
    values = {}
    for name, aliases, rule in PARAMETERS:
        named = [(n, given[n]) for n in (name,) + aliases if given.get(n) is not None]
        if len(named) > 1:
            raise TypeError(f"{' and '.join(n for n, _ in named)} name the same parameter: "
                            f"give one")
        keyword, value = named[0] if named else (name, defaults[name])
        value = (masses(keyword, value) if rule == _MASSES else real_parameter(keyword, value))
        _check(keyword, value, rule)
        values[name] = value
    return values


def check_curvature(curvature, decided, omega_k):
    """A named curvature must be the one the model's Omega_k gives (the compiled model's
    decision, flat for |Omega_k| <= 1e-12)."""
    choices = ("auto",) + tuple(CURVATURE_SIGNS)
    if not isinstance(curvature, str) or curvature not in choices:
        allowed = ", ".join(repr(c) for c in choices)
        raise ValueError(f"curvature must be one of {allowed}, not {curvature!r}")
    if curvature != "auto" and curvature != decided:
        raise ValueError(f"curvature={curvature!r} does not match Omega_k = {omega_k!r}")
