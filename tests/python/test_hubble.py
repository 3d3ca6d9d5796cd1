"""The expansion rate through the typed model's kernel: within a few ulp of the library's
attribute form, and, like every local call, no array beyond its result."""

import tracemalloc

import numpy as np
import pytest
from mpi4py import MPI

import fentracosmology as fc
from conftest import MODELS

SELF = MPI.COMM_SELF
# The attribute form sums Omega_m / a^3 + Omega_Lambda + Omega_k / a^2 (a^3 through pow), the
# kernel takes (Omega_m + a (Omega_k + a^2 Omega_Lambda)) / a^3: two roundings of one value.
# Measured at most 4 ulp apart over 1.2 10^6 redshifts in -0.99 <= z <= 10^4 (3 on the
# redshifts below), about one element in four not equal.
ULP_BOUND = 4


@pytest.mark.parametrize("name", sorted(MODELS))
def test_within_a_few_ulp_of_the_attribute_form(name):
    model = fc.Cosmology(**MODELS[name])
    z = np.concatenate([np.linspace(0.0, 5.0, 20_001), np.geomspace(1e-8, 1e4, 2001),
                        [-0.5, -0.99, np.nan, np.inf, -1.0, -3.0]])
    kernel = model.hubble(z, comm=SELF)
    on_attribute = fc._hubble_on_attribute(model, z, SELF)
    np.testing.assert_array_equal(np.isnan(kernel), np.isnan(on_attribute))
    valid = ~np.isnan(kernel)
    ulps = np.abs(kernel[valid].view(np.int64) - on_attribute[valid].view(np.int64))
    assert ulps.max() <= ULP_BOUND, ulps.max()
    assert kernel[0] == pytest.approx(100.0, rel=1e-15)  # H(0) = H0


@pytest.mark.parametrize("name, keywords", [
    ("hubble", {}), ("comoving_distance", {}), ("growth", {"normalisation": "today"}),
    ("redshift_at_distance", {}), ("growth", {"method": "table"}),
])
def test_no_array_beyond_the_result(name, keywords):
    model = fc.Cosmology(**MODELS["flat"])
    z = np.linspace(0.0, 3.0, 1_000_000)
    f = getattr(model, name)
    f(z[:10], comm=SELF, **keywords)  # fitted once, outside the measurement
    tracemalloc.start()
    try:
        result = f(z, comm=SELF, **keywords)
        _, peak = tracemalloc.get_traced_memory()
    finally:
        tracemalloc.stop()
    assert result.nbytes == z.nbytes
    assert peak < result.nbytes + 64 * 1024, peak
