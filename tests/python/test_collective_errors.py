"""Calls that communicate agree first: a bad part on one rank raises the same error on every
rank, and nothing is left half done (the next collective call works)."""

import astropy.units as u
import numpy as np
import pytest

import fentracosmology as fc
from conftest import MODELS

BAD_PARTS = [
    (np.array([0.5, 1j]), TypeError, "float64 or float32"),
    (np.array(["0.5"]), TypeError, "float64 or float32"),
    (np.array([0.5, None], dtype=object), TypeError, "float64 or float32"),
    (np.array([100.0]) * u.Mpc, u.UnitTypeError, "dimensionless"),
]


@pytest.mark.parametrize("bad, error, message", BAD_PARTS, ids=lambda v: getattr(v, "__name__", None))
def test_a_bad_part_on_one_rank_raises_on_every_rank(comm, bad, error, message):
    model = fc.Cosmology(**MODELS["flat"])
    culprit = comm.size - 1
    good = np.linspace(0.1, 2.0, 5 + comm.rank)
    part = bad if comm.rank == culprit else good
    with pytest.raises(error, match=message) as raised:
        model.comoving_distance(part, method="table", comm=comm)
    text = str(raised.value)
    assert text.startswith(f"on rank {culprit} of {comm.size}: ")
    assert comm.allgather(text) == [text] * comm.size
    # Every rank left the call together: the next collective call works.
    d = model.comoving_distance(good, method="table", comm=comm)
    assert d.shape == good.shape and np.all(np.isfinite(d))


def test_the_lowest_bad_rank_is_named(comm):
    model = fc.Cosmology(**MODELS["open"])
    part = np.array(["x"]) if comm.rank % 2 == 0 else np.zeros(3)
    with pytest.raises(TypeError) as raised:
        model.luminosity_distance(part, method="table", comm=comm)
    assert str(raised.value).startswith(f"on rank 0 of {comm.size}: redshifts")
