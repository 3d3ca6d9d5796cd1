"""Local parts across a communicator: each rank gets back its own part, equal bit for bit to
the result of one process computing the whole array (the tables follow the whole data's
range, the precise method works per element, so the split changes nothing)."""

import numpy as np
import pytest
from mpi4py import MPI

import fentracosmology as fc
from conftest import all_ranks_agree, local_part, uneven_counts

CALLS = [
    ("comoving_distance", {}),
    ("comoving_distance", {"method": "table"}),
    ("angular_diameter_distance", {"method": "table", "units": "Mpc"}),
    ("luminosity_distance", {"units": "Mpc"}),
    ("comoving_over_1pz", {}),
    ("growth", {}),
    ("growth", {"method": "table"}),
    ("growth", {"method": "table", "normalisation": "today"}),
    ("growth_rate", {}),
    ("hubble", {}),
]


def catalogue(n, seed=12):
    """The same redshifts on every rank, with a few invalid ones among them."""
    z = np.random.default_rng(seed).uniform(0.0, 4.0, n)
    z[::97] = np.nan
    z[5::101] = -1.0
    return z


@pytest.mark.parametrize("name, keywords", CALLS,
                         ids=[f"{n}-{'-'.join(k.values()) or 'default'}" for n, k in CALLS])
def test_uneven_parts_match_one_process(model, comm, name, keywords):
    z = catalogue(1000)
    mine = local_part(z, comm)
    parts = getattr(model, name)(mine, comm=comm, **keywords)
    whole = getattr(model, name)(z, comm=MPI.COMM_SELF, **keywords)
    expected = local_part(whole, comm)
    same = parts.shape == expected.shape and np.array_equal(parts, expected, equal_nan=True)
    assert all_ranks_agree(comm, same)
    assert same


def test_inverse_with_uneven_parts(comm):
    c = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
    d = np.linspace(0.0, 5000.0, 301)
    parts = c.redshift_at_distance(local_part(d, comm), comm=comm)
    whole = c.redshift_at_distance(d, comm=MPI.COMM_SELF)
    assert np.array_equal(parts, local_part(whole, comm), equal_nan=True)


# The typed model's inverses by every evaluation (the Newton search, and the fits beyond
# it: 80 mag is z near 1e7), split unevenly and over more ranks than values.
@pytest.mark.parametrize("evaluation", ["fitted", "integrated", "auto"])
@pytest.mark.parametrize("count", [301, 2], ids=["uneven", "fewer-than-ranks"])
def test_typed_inverses_with_uneven_parts(comm, evaluation, count):
    c = fc.Cosmology.flat(omega_m=0.31, h=0.68, t_cmb=2.7255, m_nu=(0, 0, 0.06),
                          evaluation=evaluation)
    d, mu = np.linspace(0.0, 5000.0, count), np.linspace(30.0, 80.0, count)
    calls = [lambda v, **k: c.redshift_at_distance(v, **k),
             lambda v, **k: c.redshift_at("distance_modulus", v, **k)]
    for call, values in zip(calls, (d, mu)):
        parts = call(local_part(values, comm), comm=comm)
        expected = local_part(call(values, comm=MPI.COMM_SELF), comm)
        same = parts.shape == expected.shape and np.array_equal(parts, expected, equal_nan=True)
        assert all_ranks_agree(comm, same)
        assert same


@pytest.mark.parametrize("layout", ["one rank holds all", "more ranks than elements",
                                    "all empty", "2-D parts", "scalar per rank"])
def test_layouts(comm, layout):
    c = fc.Cosmology(omega_m=0.3, omega_lambda=0.9, h=0.7)  # closed: the sine form
    z = np.linspace(0.0, 3.0, 2 * comm.size + 4)
    if layout == "one rank holds all":
        counts = [len(z) if k == comm.size - 1 else 0 for k in range(comm.size)]
        mine = local_part(z, comm, counts)
    elif layout == "more ranks than elements":
        counts = [1 if k % 2 == 0 else 0 for k in range(comm.size)]
        z = z[:sum(counts)]
        mine = local_part(z, comm, counts)
    elif layout == "all empty":
        z, mine = z[:0], z[:0]
    elif layout == "2-D parts":
        z = np.linspace(0.0, 3.0, 6 * comm.size).reshape(2 * comm.size, 3)
        mine = z[2 * comm.rank:2 * comm.rank + 2]
    else:
        z = np.linspace(0.5, 2.0, comm.size)
        mine = float(z[comm.rank])
    table = c.angular_diameter_distance(mine, method="table", comm=comm)
    precise = c.angular_diameter_distance(mine, comm=comm)
    whole_table = c.angular_diameter_distance(z, method="table", comm=MPI.COMM_SELF)
    whole_precise = c.angular_diameter_distance(z, comm=MPI.COMM_SELF)
    if layout == "2-D parts":
        expected = (whole_table[2 * comm.rank:2 * comm.rank + 2],
                    whole_precise[2 * comm.rank:2 * comm.rank + 2])
    elif layout == "scalar per rank":
        expected = (float(whole_table[comm.rank]), float(whole_precise[comm.rank]))
    elif layout in ("one rank holds all", "more ranks than elements"):
        expected = (local_part(whole_table, comm, counts), local_part(whole_precise, comm, counts))
    else:
        expected = (whole_table, whole_precise)
    same = all(np.shape(got) == np.shape(want) and np.array_equal(got, want)
               for got, want in zip((table, precise), expected))
    assert all_ranks_agree(comm, same)
    assert same


def test_sub_communicators(comm):
    """Ranks split into two groups compute independently; each group's result is its own."""
    c = fc.Cosmology()
    group = comm.Split(comm.rank % 2, comm.rank)
    try:
        z = np.linspace(0.0, 1.0 + comm.rank % 2, 50)  # different data per group
        mine = local_part(z, group)
        parts = c.comoving_distance(mine, method="table", comm=group)
        whole = c.comoving_distance(z, method="table", comm=MPI.COMM_SELF)
        same = np.array_equal(parts, local_part(whole, group))
    finally:
        group.Free()
    assert all_ranks_agree(comm, same)
    assert same


def test_uneven_counts_helper_leaves_rank_one_empty():
    for ranks in (1, 2, 3, 4, 7):
        counts = uneven_counts(1000, ranks)
        assert sum(counts) == 1000 and len(counts) == ranks
        if ranks > 1:
            assert counts[1] == 0
