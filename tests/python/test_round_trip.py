"""redshift_at_distance inverts comoving_distance."""

import numpy as np

from conftest import local_part

Z = np.concatenate([[0.0], np.geomspace(1e-4, 10.0, 60)])


def test_distance_then_redshift(model, comm):
    z = local_part(Z, comm)
    back_h = model.redshift_at_distance(model.comoving_distance(z), comm=comm)
    back_mpc = model.redshift_at_distance(model.comoving_distance(z, units="Mpc"), units="Mpc",
                                          comm=comm)
    np.testing.assert_allclose(back_h, z, rtol=1e-8, atol=1e-10)
    np.testing.assert_allclose(back_mpc, z, rtol=1e-8, atol=1e-10)


def test_redshift_then_distance(model, comm):
    d = local_part(np.linspace(0.0, 6000.0, 41), comm)
    there_and_back = model.comoving_distance(model.redshift_at_distance(d, comm=comm), comm=comm)
    np.testing.assert_allclose(there_and_back, d, rtol=1e-8, atol=1e-7)


def test_invalid_distances(model, comm):
    d = np.array([np.nan, -1.0, np.inf])
    result = model.redshift_at_distance(d, comm=comm)
    assert np.all(np.isnan(result))
