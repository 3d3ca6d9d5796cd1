"""CosmologyBatch: K parameter sets at once. Every row is the Cosmology of its set, bit for
bit, for every quantity, at any thread count (a batch of one included); parameters
broadcast like numpy arrays; a refused set is named by its index and its parameter; units,
masks and Quantities as for Cosmology; the GIL is released and Ctrl-C stops a long call;
and 2e4 models keep the process's memory flat. Every call is local, so each rank runs the
same checks."""

import doctest
import pickle
import signal
import threading

import numpy as np
import pytest

import fentracosmology as fc
from test_threads import interrupted, overlaps_another_thread, raised_inside

# Every class of model: each column one set (flat batches do not read omega_lambda).
CLASSES = dict(
    omega_m=[0.3, 0.25, 0.3, 0.3, 0.28, 0.31, 0.32, 0.35],
    omega_lambda=[0.7, 0.6, 0.9, 0.7, 0.7, 0.69, 0.75, 0.65],
    h=[0.7, 0.7, 0.68, 0.7, 0.72, 0.6766, 0.7, 0.75],
    w0=[-1.0, -1.0, -1.0, -0.8, -1.1, -0.9, -0.95, -0.7],
    wa=[0.0, 0.0, 0.0, -0.5, 0.3, 0.2, -0.2, -0.9],
    t_cmb=[0.0, 0.0, 0.0, 0.0, 2.7255, 2.7255, 2.7255, 0.0],
    m_nu=[(0, 0, 0)] * 5 + [(0, 0, 0.06), (0.05, 0.07, 0.1), (0, 0, 0)],
)
Z = np.array([[0.0, 1e-8, 0.01, 0.3], [1.0, 2.5, 1100.0, -0.5], [-1.0, np.nan, 6.0, 0.7]])

# Every quantity method with the keywords that change its numbers.
CALLS = [("comoving_distance", {}), ("comoving_distance", {"units": "Mpc"}),
         ("comoving_over_1pz", {}), ("angular_diameter_distance", {"units": "Mpc"}),
         ("luminosity_distance", {}), ("transverse_comoving_distance", {"units": "Mpc"}),
         ("distance_modulus", {}), ("lookback_time", {}), ("age", {}),
         ("comoving_volume", {"units": "Mpc"}), ("differential_comoving_volume", {}),
         ("kpc_proper_per_arcmin", {}), ("kpc_comoving_per_arcmin", {}),
         ("growth", {}), ("growth", {"normalisation": "today"}), ("growth_rate", {}),
         ("hubble", {}), ("efunc", {}), ("H", {})]


def sets(flat):
    keys = [k for k in CLASSES if not (flat and k == "omega_lambda")]
    return [{k: CLASSES[k][i] for k in keys} for i in range(len(CLASSES["h"]))]


# The evaluation keyword of a batch (None: its default) and of the Cosmology it equals.
EVALUATIONS = [(None, "auto"), ("auto", "auto"), ("integrated", "integrated"),
               ("fitted", "fitted")]


def made(flat, threads=1, **extra):
    given = {k: v for k, v in CLASSES.items() if not (flat and k == "omega_lambda")}
    given.update(extra)
    return (fc.CosmologyBatch.flat(**given, threads=threads) if flat
            else fc.CosmologyBatch(**given, threads=threads))


def single(flat, p, evaluation="auto"):
    p = dict(p, evaluation=evaluation)
    return fc.Cosmology.flat(**p) if flat else fc.Cosmology(**p)


@pytest.mark.parametrize("flat", [True, False], ids=["flat", "curved"])
@pytest.mark.parametrize("threads", [1, 3, 0])
@pytest.mark.parametrize("asked, evaluation", EVALUATIONS, ids=[e[0] or "default"
                                                                for e in EVALUATIONS])
def test_every_row_is_the_single_model(flat, threads, asked, evaluation):
    batch = made(flat, threads) if asked is None else made(flat, threads, evaluation=asked)
    assert batch.evaluation == evaluation and batch[2].evaluation == evaluation
    models = [single(flat, p, evaluation) for p in sets(flat)]
    assert len(batch) == len(models)
    for name, keywords in CALLS:
        rows = getattr(batch, name)(Z, **keywords)
        assert rows.shape == (len(models),) + Z.shape, name
        for k, m in enumerate(models):
            np.testing.assert_array_equal(rows[k], getattr(m, name)(Z, **keywords),
                                          err_msg=f"{name} {keywords} set {k}", strict=True)
    d = np.array([0.0, 100.0, 3000.0, -1.0, np.nan])
    for k, m in enumerate(models):
        np.testing.assert_array_equal(batch.redshift_at_distance(d)[k], m.redshift_at_distance(d))
        # 80 mag: z near 1e7, beyond the Newton search, from the fits
        np.testing.assert_array_equal(
            batch.redshift_at("distance_modulus", [40.0, 44.0, 80.0])[k],
            m.redshift_at("distance_modulus", [40.0, 44.0, 80.0]))
        np.testing.assert_array_equal(
            batch.angular_diameter_distance_z1z2([[0.1], [0.5]], [1.0, 2.0, 0.2])[k],
            m.angular_diameter_distance_z1z2([[0.1], [0.5]], [1.0, 2.0, 0.2]))


@pytest.mark.parametrize("flat", [True, False], ids=["flat", "curved"])
@pytest.mark.parametrize("asked, evaluation", EVALUATIONS, ids=[e[0] or "default"
                                                                for e in EVALUATIONS])
def test_a_batch_of_one_is_the_cosmology(flat, asked, evaluation):
    p = sets(flat)[5]  # photons and a massive neutrino
    keywords = {} if asked is None else {"evaluation": asked}
    batch = (fc.CosmologyBatch.flat(**p, **keywords) if flat
             else fc.CosmologyBatch(**p, **keywords))
    m = single(flat, p, evaluation)
    assert len(batch) == 1 and batch[0] == m
    z = np.linspace(0.0, 3.0, 50)
    for name, keywords in CALLS:
        got = getattr(batch, name)(z, **keywords)
        assert got.shape == (1, 50)
        np.testing.assert_array_equal(got[0], getattr(m, name)(z, **keywords), strict=True)
    assert batch.distance_modulus(1.0).shape == (1,)
    assert batch.distance_modulus(1.0)[0] == m.distance_modulus(1.0)


def test_parameters_broadcast_like_numpy():
    omega_m = np.linspace(0.2, 0.4, 3)[:, None]
    w0 = np.array([-1.1, -1.0, -0.9, -0.8])
    m_nu = np.array([(0, 0, 0.0), (0, 0, 0.06), (0, 0.01, 0.05), (0.1, 0.1, 0.1)])
    batch = fc.CosmologyBatch.flat(omega_m=omega_m, w0=w0, h=0.7, t_cmb=2.7255, m_nu=m_nu)
    assert len(batch) == 12
    expected_m, expected_w0 = np.broadcast_arrays(omega_m, w0)
    np.testing.assert_array_equal(batch.omega_m, expected_m.ravel())
    np.testing.assert_array_equal(batch.w0, expected_w0.ravel())
    np.testing.assert_array_equal(batch.m_nu, np.tile(m_nu, (3, 1)))
    z = np.array([0.5, 2.0])
    rows = batch.luminosity_distance(z, units="Mpc")
    for k in (0, 5, 11, -1):
        m = fc.Cosmology.flat(omega_m=float(expected_m.ravel()[k]),
                              w0=float(expected_w0.ravel()[k]), h=0.7, t_cmb=2.7255,
                              m_nu=tuple(np.tile(m_nu, (3, 1))[k]), evaluation="auto")
        assert batch[k] == m
        np.testing.assert_array_equal(rows[k], m.luminosity_distance(z, units="Mpc"))
    assert [c.omega_m for c in batch] == list(expected_m.ravel())
    with pytest.raises(IndexError):
        batch[12]
    with pytest.raises(ValueError, match="do not broadcast"):
        fc.CosmologyBatch.flat(omega_m=[0.3, 0.31], w0=[-1.0, -0.9, -0.8])
    with pytest.raises(TypeError, match="m_nu"):
        fc.CosmologyBatch.flat(m_nu=[0.0, 0.06])
    empty = fc.CosmologyBatch.flat(omega_m=[])
    assert len(empty) == 0 and empty.distance_modulus(z).shape == (0, 2)


# (keywords, flat, index named, parameter named): a set refused among good ones.
REFUSED = [
    (dict(omega_m=[0.3, 0.3, -0.1]), True, 2, "omega_m"),
    (dict(h=[0.7, 70.0]), True, 1, "h"),
    (dict(w0=[-1.0, -1.0, -1.0, np.nan]), True, 3, "w0"),
    (dict(omega_m=[0.3, 0.3], w0=[-1.0, -0.5], wa=[0.0, 1.0]), True, 1, "w0 + wa"),
    (dict(t_cmb=[2.7, 2.7], m_nu=[(0, 0, 0.06), (0, -0.1, 0.06)]), True, 1, "m_nu[1]"),
    (dict(omega_m=[0.3, 0.05, 0.05], omega_lambda=[0.7, 1.5, 1.5], w0=-0.9), False, 1,
     "omega_de"),
    (dict(n_eff=[3.0, -1.0, 3.0], t_cmb=2.7), True, 1, "n_eff"),
    # Several: the lowest index, whichever parameter it is.
    (dict(omega_m=[0.3, 0.3, 0.3, -1.0], h=[0.7, 0.7, 20.0, 0.7]), True, 2, "h"),
]


@pytest.mark.parametrize("keywords, flat, index, parameter", REFUSED,
                         ids=[f"{r[3]}-{r[2]}" for r in REFUSED])
@pytest.mark.parametrize("threads", [1, 4])
def test_a_refused_set_names_its_index_and_parameter(keywords, flat, index, parameter, threads):
    make = fc.CosmologyBatch.flat if flat else fc.CosmologyBatch
    with pytest.raises(ValueError) as refused:
        make(**keywords, threads=threads)
    message = str(refused.value)
    assert message.startswith(f"parameter set {index}: "), message
    assert parameter in message, message


@pytest.mark.parametrize("flat", [True, False], ids=["flat", "curved"])
def test_a_batch_pickles(flat):
    batch = made(flat, threads=2)
    again = pickle.loads(pickle.dumps(batch))
    assert len(again) == len(batch) and again.threads == 2
    np.testing.assert_array_equal(again.luminosity_distance(Z), batch.luminosity_distance(Z))
    assert [again[k] == batch[k] for k in range(len(batch))] == [True] * len(batch)
    fitted = made(flat, evaluation="fitted")
    assert pickle.loads(pickle.dumps(fitted)).evaluation == "fitted"
    with pytest.raises(ValueError, match="evaluation"):
        made(flat, evaluation="table")


def test_a_named_curvature_is_checked_per_set():
    with pytest.raises(ValueError, match=r"^parameter set 1: curvature='closed'"):
        fc.CosmologyBatch(omega_m=0.3, omega_lambda=[0.9, 0.5], curvature="closed")
    batch = fc.CosmologyBatch(omega_m=0.3, omega_lambda=[0.9, 0.95], curvature="closed")
    assert batch[1].curvature_sign == 1
    with pytest.raises(ValueError, match="curvature must be one of"):
        fc.CosmologyBatch(omega_m=0.3, curvature="round")


def test_arguments_of_the_wrong_kind_raise_type_error():
    for bad in (dict(omega_m="0.3"), dict(h=[True, False]), dict(w0=[1j])):
        with pytest.raises(TypeError):
            fc.CosmologyBatch.flat(**bad)
    for threads in (-1, 1.5, True):
        with pytest.raises((TypeError, ValueError), match="threads"):
            fc.CosmologyBatch.flat(omega_m=[0.3], threads=threads)
    with pytest.raises(TypeError):
        fc.CosmologyBatch.flat(omega_m=[0.3, 0.4])[0.5]
    with pytest.raises(ValueError, match="method"):
        fc.CosmologyBatch.flat(omega_m=[0.3]).comoving_distance(1.0, method="table")


def test_quantities_and_masks_as_for_cosmology():
    u = pytest.importorskip("astropy.units")
    batch = made(flat=True)
    models = [single(True, p) for p in sets(True)]
    zq = Z * u.dimensionless_unscaled
    masked = np.ma.masked_array(Z, mask=Z > 2.0)
    for name, keywords in CALLS + [("comoving_distance", {"units": u.Gpc})]:
        got = getattr(batch, name)(zq, **keywords)
        want = getattr(models[4], name)(zq, **keywords)
        assert isinstance(got, u.Quantity) and got.unit == want.unit, name
        np.testing.assert_array_equal(got[4].value, want.value)
        got_masked = getattr(batch, name)(masked, **keywords)
        want_masked = getattr(models[6], name)(masked, **keywords)
        np.testing.assert_array_equal(np.ma.getmaskarray(got_masked[6]),
                                      np.ma.getmaskarray(want_masked))
        np.testing.assert_array_equal(got_masked[6].filled(0.0), want_masked.filled(0.0))
    d = [100.0, 2000.0] * u.Mpc
    np.testing.assert_array_equal(batch.redshift_at_distance(d)[2].value,
                                  models[2].redshift_at_distance(d).value)


def test_the_batch_releases_the_gil():
    batch = fc.CosmologyBatch.flat(omega_m=np.linspace(0.25, 0.35, 8), w0=-0.9, threads=2)
    call = batch.distance_modulus
    z = np.linspace(0.01, 3.0, 200_000)
    for _ in range(4):
        if overlaps_another_thread(call, z):
            return
        z = np.concatenate([z, z])
    pytest.fail("CosmologyBatch.distance_modulus kept the GIL")


@pytest.mark.skipif(threading.current_thread() is not threading.main_thread(),
                    reason="signals reach the main thread only")
def test_ctrl_c_stops_a_long_batch_and_the_module_goes_on():
    if signal.getsignal(signal.SIGINT) is not signal.default_int_handler:
        pytest.skip("SIGINT has another handler here")
    batch = fc.CosmologyBatch.flat(omega_m=np.linspace(0.25, 0.35, 96), w0=-0.9)
    z = np.linspace(0.01, 3.0, 50_000)
    for _ in range(4):
        error, latency = interrupted(batch.distance_modulus, z, 0.005)
        if error is not None and raised_inside(error, "distance_modulus"):
            break
        z = np.concatenate([z, z])
    else:
        pytest.fail("the signal never fell inside the batch's call")
    print(f"KeyboardInterrupt {1e3 * latency:.1f} ms after SIGINT, {z.size} redshifts x 96")
    np.testing.assert_array_equal(batch.distance_modulus([1.0])[5],
                                  batch[5].distance_modulus([1.0]))


def resident_bytes():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * 4096


def test_memory_stays_flat_over_many_models():
    z = np.linspace(0.01, 2.0, 100)
    settled = None
    for first in range(0, 20_000, 1000):
        t = (first + np.arange(1000)) / 20_000
        t_cmb = np.where(np.arange(1000) % 50 == 0, 2.7255, 0.0)
        batch = fc.CosmologyBatch.flat(omega_m=0.2 + 0.2 * t, w0=-1.2 + 0.4 * t,
                                       wa=0.3 - 0.6 * t, t_cmb=t_cmb, m_nu=(0, 0, 0.06),
                                       threads=4)
        assert np.all(np.isfinite(batch.distance_modulus(z)))
        if first == 2000:
            settled = resident_bytes()
    grown = resident_bytes() - settled
    assert grown < 16 << 20, f"{grown >> 20} MiB more after 2e4 models than after 3000"


def test_docstring_examples_run():
    finder = doctest.DocTestFinder()
    runner = doctest.DocTestRunner()  # as doctest.testmod runs the module's
    tests = finder.find(fc.CosmologyBatch, "CosmologyBatch", module=False, globs={})
    assert sum(len(t.examples) for t in tests) >= 15
    for t in tests:
        runner.run(t)
    assert runner.summarize(verbose=False).failed == 0
