"""Models: parameters checked at construction (the error names the parameter), equality
and hashing by parameters, pickling and copying, and a model sent to a process pool giving
the same bits there."""

import contextlib
import copy
import multiprocessing
import os
import pickle

import numpy as np
import pytest
from mpi4py import MPI

import fentracosmology as fc
from conftest import MODELS, on_rank_zero, process_environment

SELF = MPI.COMM_SELF


@pytest.mark.parametrize("parameters, message", [
    (dict(omega_m=0.0, omega_lambda=1.0), "omega_m must be positive"),   # de Sitter
    (dict(omega_m=0.0, omega_lambda=0.0), "omega_m must be positive"),   # Milne
    (dict(omega_m=-0.1), "omega_m must be positive"),
    (dict(h=70.0), "h is H0 / 100"),
    (dict(h=10.5), "h is H0 / 100"),
    (dict(h=0.0), "h is H0 / 100"),
    (dict(h=-0.7), "h is H0 / 100"),
    (dict(h=float("nan")), "h must be finite"),
    (dict(omega_lambda=float("nan")), "omega_lambda must be finite"),
    (dict(omega_de=float("inf")), "omega_de must be finite"),
    (dict(omega_m=0.3, omega_lambda=1.8), "no big bang"),                # bounces at a ~ 0.4
    (dict(omega_m=0.3, omega_lambda=0.7, curvature="open"), "curvature"),
])
def test_invalid_models_raise_at_construction(parameters, message):
    with pytest.raises(ValueError, match=message):
        fc.Cosmology(**parameters)


def test_limits_that_are_still_models():
    # h = 10 is the largest h taken; a closed model that recollapses has a big bang.
    assert fc.Cosmology(h=10.0).h == 10.0
    recollapsing = fc.Cosmology(omega_m=3.0, omega_lambda=0.0)
    assert np.isfinite(recollapsing.comoving_distance(0.5, comm=SELF))


def test_omega_de_is_another_name_for_omega_lambda():
    a = fc.Cosmology(omega_m=0.3, omega_de=0.6, h=0.7)
    b = fc.Cosmology(omega_m=0.3, omega_lambda=0.6, h=0.7)
    assert a == b and a.omega_de == a.omega_lambda == 0.6
    with pytest.raises(TypeError, match="omega_lambda and omega_de"):
        fc.Cosmology(omega_lambda=0.6, omega_de=0.6)


def test_equality_and_hash_follow_the_parameters():
    same = [fc.Cosmology(**MODELS["flat"]), fc.Cosmology(**MODELS["flat"]),
            fc.Cosmology(0.3, 0.7, 0.7), fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7,
                                                      curvature="flat")]
    assert all(m == same[0] and hash(m) == hash(same[0]) for m in same)
    others = [fc.Cosmology(**MODELS["open"]), fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.71),
              fc.Cosmology(omega_m=0.31, omega_lambda=0.7, h=0.7)]
    assert all(m != same[0] for m in others)
    assert len({*same, *others}) == 1 + len(others)
    assert same[0] != "Cosmology(omega_m=0.3)" and same[0] != 0.3


@pytest.mark.parametrize("name", sorted(MODELS))
def test_pickle_and_copies_keep_model_and_bits(name):
    model = fc.Cosmology(**MODELS[name])
    z = np.linspace(0.0, 4.0, 33)
    expected = model.luminosity_distance(z, units="Mpc", comm=SELF)
    for again in (pickle.loads(pickle.dumps(model)), copy.deepcopy(model), copy.copy(model),
                  eval(repr(model), {"Cosmology": fc.Cosmology})):
        assert again == model and hash(again) == hash(model) and type(again) is fc.Cosmology
        assert again.curvature_sign == model.curvature_sign
        np.testing.assert_array_equal(again.luminosity_distance(z, units="Mpc", comm=SELF),
                                      expected)


def _in_pool(model, z):
    return model.comoving_distance(z, comm=SELF), model.growth(z, comm=SELF), model.hubble(z)


@contextlib.contextmanager
def _outside_the_job():
    """The environment of a process of its own (see process_environment), while the
    pool's workers start."""
    # Only the job's marks go: MPI may have set other variables since Python started.
    kept = process_environment()
    dropped = {k: v for k, v in os.environ.items() if k not in kept}
    for k in dropped:
        del os.environ[k]
    try:
        yield
    finally:
        os.environ.update(dropped)


def _pool_results(model, parts):
    # Fresh interpreters (a forked copy of an MPI process cannot use MPI), each a process
    # of its own.
    with _outside_the_job():
        pool = multiprocessing.get_context("spawn").Pool(2)
    with pool:
        return pool.starmap(_in_pool, [(model, part) for part in parts])


def test_model_in_a_process_pool_gives_the_same_bits(comm):
    model = fc.Cosmology(**MODELS["closed"])
    parts = np.array_split(np.linspace(0.0, 5.0, 2001), 4)
    there = on_rank_zero(comm, lambda: _pool_results(model, parts))
    for part, results in zip(parts, there):
        for got, expected in zip(results, _in_pool(model, part)):
            np.testing.assert_array_equal(got, expected)
