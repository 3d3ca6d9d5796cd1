"""What a sampler passes is read at once: plain keywords (None, numbers, three masses; for
a batch 1-D float64 arrays of one length) go to the compiled model without the package's
own reading, and plain redshifts (a 1-D float64 array, a float) to the compiled call as
they are. Each gives what the general reading gives: the same model (equal, same repr,
hash and parameters), the same bits, the same errors and messages. Every call is local,
so each rank runs the same checks."""

import pickle

import numpy as np
import pytest

import fentracosmology as fc
from fentracosmology import _batch
from test_batch import CALLS, REFUSED


class _NotPlain:
    """A PlainKeywords that reads nothing: every model goes through the general reading."""

    def model(self, *keywords):
        return None


@pytest.fixture
def general(monkeypatch):
    """Makes a model by the general reading: general(make, **keywords)."""
    def make(maker, **keywords):
        with monkeypatch.context() as m:
            m.setattr(fc.Cosmology, "_PLAIN", _NotPlain())
            return maker(**keywords)
    return make


# Plain keywords of every class, numbers of every plain kind (numpy's float64, ints).
PLAIN = [
    dict(omega_m=0.3, h=0.7),
    dict(omega_m=np.float64(0.31), h=1, evaluation="auto"),
    dict(omega_m=0.3, h=0.7, w0=-0.9, wa=0.2, evaluation="integrated", name="w0-wa"),
    dict(omega_m=0.3, h=0.7, t_cmb=2.7255, n_eff=3, omega_b=0.05),
    dict(omega_m=0.3, h=0.7, t_cmb=2.7255, m_nu=(0.0, 0.0, 0.06)),
    dict(omega_m=0.3, h=0.7, t_cmb=2.7255, m_nu=[0.02, 0.03, np.float64(0.05)]),
    dict(omega_m=0.3, h=0.7, t_cmb=2.7255, m_nu=(0, 0, 0)),
]
CURVED = [dict(omega_m=0.3, omega_lambda=0.8, h=0.7),
          dict(omega_m=0.3, omega_lambda=0.6, h=0.7, w0=-0.9, curvature="open")]
Z = np.linspace(0.0, 3.0, 40)


def makers():
    return ([(fc.Cosmology.flat, k) for k in PLAIN]
            + [(fc.Cosmology, k) for k in CURVED + [dict(k) for k in PLAIN]])


@pytest.mark.parametrize("maker, keywords", makers())
def test_plain_keywords_make_the_model_of_the_general_reading(maker, keywords, general):
    fast, slow = maker(**keywords), general(maker, **keywords)
    assert fast._stated is None and slow._stated is not None  # each read its own way
    assert fast == slow and hash(fast) == hash(slow) and repr(fast) == repr(slow)
    assert pickle.loads(pickle.dumps(fast)) == slow
    assert fast._parameters == slow._parameters
    assert [type(v) for v in fast._parameters.values()] == \
        [type(v) for v in slow._parameters.values()]
    assert (fast.name, fast.evaluation, fast.curvature_sign) == \
        (slow.name, slow.evaluation, slow.curvature_sign)
    for name, call in CALLS:
        np.testing.assert_array_equal(getattr(fast, name)(Z, **call),
                                      getattr(slow, name)(Z, **call), strict=True)


def test_a_model_keeps_the_masses_it_was_made_of():
    masses = [0.0, 0.0, 0.06]
    model = fc.Cosmology.flat(omega_m=0.3, h=0.7, t_cmb=2.7255, m_nu=masses)
    masses[2] = 0.5
    assert model.m_nu == (0.0, 0.0, 0.06)
    assert model == fc.Cosmology.flat(omega_m=0.3, h=0.7, t_cmb=2.7255, m_nu=(0.0, 0.0, 0.06))


# Plain keywords refused: by the package's own checks (its messages), by the compiled
# model's, and values that are not plain (the general reading's errors).
REFUSALS = [
    (dict(omega_m=-0.1), ValueError, "omega_m must be positive"),
    (dict(h=70.0), ValueError, r"h must be in \(0, 10\]"),
    (dict(w0=float("nan")), ValueError, "w0 must be finite"),
    (dict(m_nu=(0.0, float("inf"), 0.0)), ValueError, r"m_nu\[1\] must be finite"),
    (dict(t_cmb=1e6), ValueError, r"t_cmb = 1000000: must be finite and in \[0.001, 10\] K"),
    (dict(omega_m=-0.1, w0=20.0), ValueError, "omega_m must be positive"),
    (dict(omega_m=10 ** 400), OverflowError, "too large"),
    (dict(h=True), TypeError, "h must be a real number"),
    (dict(m_nu=(0.0, 0.0)), TypeError, "m_nu must be 3 masses"),
    (dict(evaluation="fast"), ValueError, "evaluation must be one of"),
    (dict(name=3), TypeError, "name must be a str or None"),
]


@pytest.mark.parametrize("keywords, error, message", REFUSALS)
@pytest.mark.parametrize("maker", [fc.Cosmology.flat, fc.Cosmology])
def test_refused_plain_keywords_raise_as_before(maker, keywords, error, message, general):
    for make in (maker, lambda **k: general(maker, **k)):
        with pytest.raises(error, match=message):
            make(**keywords)


def test_a_bounce_and_a_curvature_that_disagrees_are_refused():
    with pytest.raises(ValueError, match="the model has no big bang"):
        fc.Cosmology(omega_m=0.3, omega_lambda=3.0, h=0.7)
    with pytest.raises(ValueError, match="curvature='open' does not match"):
        fc.Cosmology(omega_m=0.3, omega_lambda=0.8, h=0.7, curvature="open")


@pytest.mark.parametrize("name, call", CALLS)
def test_plain_redshifts_give_the_general_readings_bits(name, call):
    model = fc.Cosmology.flat(omega_m=0.3, h=0.7, t_cmb=2.7255, m_nu=(0.0, 0.0, 0.06),
                              evaluation="auto")
    batch = fc.CosmologyBatch.flat(omega_m=np.array([0.3, 0.32]), h=0.7, t_cmb=2.7255)
    for target in (model, batch):
        method = getattr(target, name)
        array, listed = method(Z, **call), method(list(Z), **call)
        assert type(array) is np.ndarray
        np.testing.assert_array_equal(array, listed, strict=True)
        one, zero_dimensional = method(0.7, **call), method(np.array(0.7), **call)
        np.testing.assert_array_equal(one, zero_dimensional, strict=True)
        np.testing.assert_array_equal(one, method([0.7], **call)[..., 0], strict=True)
    assert type(model.distance_modulus(0.7)) is float


# Batches' keywords: (keywords, plain); the plain ones are read at once.
BATCH_KEYWORDS = [
    (dict(omega_m=np.array([0.3, 0.31, 0.32]), h=0.7, w0=np.array([-1.0, -0.9, -0.8])), True),
    (dict(omega_m=0.3, h=np.float64(0.7), w0=-1, t_cmb=2.7255, m_nu=(0.0, 0.0, 0.06)), True),
    (dict(omega_m=np.array([0.3]), omega_lambda=np.array([0.6]), h=0.7), True),
    (dict(omega_m=np.array([]), h=0.7), True),
    (dict(omega_m=[0.3, 0.31], h=0.7), False),  # a list: numpy's broadcasting
    (dict(omega_m=np.array([[0.3], [0.31]]), w0=np.array([-1.0, -0.9])), False),
    (dict(omega_m=np.array([0.3, 0.31], dtype=np.float32)), False),
    (dict(omega_m=np.array([0.3, 0.31]), w0=np.array([-1.0, -0.9, -0.8])), False),
    (dict(m_nu=np.array([[0.0, 0.0, 0.06], [0.0, 0.0, 0.1]])), False),
    (dict(omega_m=10 ** 30), False),  # an object to numpy: its TypeError
]


@pytest.mark.parametrize("keywords, plain", BATCH_KEYWORDS)
@pytest.mark.parametrize("flat", [True, False], ids=["flat", "curved"])
def test_plain_batch_keywords_spread_as_numpy_broadcasts(keywords, plain, flat):
    defaults = _batch._FLAT_DEFAULTS if flat else _batch._DEFAULTS
    given = dict(keywords)
    if flat:
        given.pop("omega_lambda", None)
    spread = _batch._plain_spread(given, defaults)
    assert (spread is not None) == plain
    if spread is None:
        return
    columns, keywords_of, count = spread
    expected, expected_keywords, expected_count = _batch._spread(given, defaults)
    assert count == expected_count and keywords_of == expected_keywords
    assert list(columns) == list(expected)
    for name, column in expected.items():
        np.testing.assert_array_equal(columns[name], column, strict=True, err_msg=name)
        assert not any(np.shares_memory(columns[name], v) for v in given.values()
                       if isinstance(v, np.ndarray))


def as_arrays(keywords):
    """The keywords with each list of numbers as a float64 array: read at once."""
    return {k: np.array(v, dtype=np.float64) if isinstance(v, list) and np.ndim(v) == 1 else v
            for k, v in keywords.items()}


@pytest.mark.parametrize("keywords, flat, index, parameter", REFUSED + [
    # The compiled batch refuses set 0, the package's checks set 2: the lowest, set 0.
    (dict(omega_m=[0.3, 0.3, -0.1], w0=[20.0, -1.0, -1.0]), True, 0, "w0"),
    # The package's message for the lowest set where it refuses it.
    (dict(omega_m=[0.3, -0.1, 0.3], w0=[-1.0, -1.0, 20.0]), True, 1, "omega_m must be positive"),
])
def test_a_refused_plain_set_names_the_lowest_index(keywords, flat, index, parameter):
    make = fc.CosmologyBatch.flat if flat else fc.CosmologyBatch
    for given in (keywords, as_arrays(keywords)):
        with pytest.raises(ValueError) as refused:
            make(**given)
        message = str(refused.value)
        assert message.startswith(f"parameter set {index}: "), message
        assert parameter in message, message
