"""No call leaves an MPI window or derived datatype behind, and the library's windows do
exist while it works (so the counters do count them)."""

import numpy as np
from mpi4py import MPI

import fentracosmology as fc


def test_every_function_releases_its_windows(live_handles, comm):
    c = fc.Cosmology(omega_m=0.3, omega_lambda=0.5, h=0.7)
    z = np.linspace(0.0, 2.0, 17 + comm.rank)
    before = live_handles()
    results = [
        c.comoving_distance(z), c.comoving_distance(z, method="table"),
        c.luminosity_distance(z, units="Mpc"), c.growth(z), c.growth(z, method="table"),
        c.growth(z, normalisation="today"), c.growth_rate(z), c.hubble(z),
        c.redshift_at_distance(np.linspace(0.0, 3000.0, 5)),
        c.comoving_distance(np.zeros(0), comm=MPI.COMM_SELF),
    ]
    after = live_handles()
    assert all(isinstance(r, np.ndarray) for r in results)
    assert after == before


def test_counters_see_windows(live_handles):
    before = live_handles()[0]
    buffer = np.zeros(4)
    window = MPI.Win.Create(buffer, comm=MPI.COMM_SELF)
    during = live_handles()[0]
    window.Free()
    assert during == before + 1
    assert live_handles()[0] == before
