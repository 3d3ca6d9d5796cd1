"""Distances, expansion rates and growth against astropy, for flat, open and closed models.

astropy takes c = 299792.458 km/s, as the precise method does; the table method's
c = 300000 km/s scales its distances by 300000 / 299792.458. astropy has no growth factor:
the reference is the growth integral over astropy's own E(z), by adaptive quadrature.
"""

import numpy as np
import pytest
from astropy.cosmology import LambdaCDM
from scipy.integrate import quad

from conftest import MODELS, local_part

TABLE_LIGHT_SPEED_RATIO = 300000.0 / 299792.458
REDSHIFTS = np.concatenate([np.linspace(0.0, 5.0, 26), [1e-3, 0.05, 7.5, 10.0]])

DISTANCES = [
    # (our method, astropy's distance in Mpc as a function of z)
    ("comoving_distance", lambda a, z: a.comoving_distance(z).value),
    ("comoving_over_1pz", lambda a, z: a.comoving_distance(z).value / (1 + z)),
    ("angular_diameter_distance", lambda a, z: a.angular_diameter_distance(z).value),
    ("luminosity_distance", lambda a, z: a.luminosity_distance(z).value),
]


def astropy_model(name):
    p = MODELS[name]
    return LambdaCDM(H0=100 * p["h"], Om0=p["omega_m"], Ode0=p["omega_lambda"], Tcmb0=0)


def growth_reference(a_model, omega_m, z):
    """D(z) = 2.5 Omega_m E(a) integral_0^a da' / (a' E(a'))^3, D -> a early."""
    def integrand(x):
        return 1.0 / (x * a_model.efunc(1.0 / x - 1.0)) ** 3
    out = []
    for zi in np.atleast_1d(z):
        a = 1.0 / (1.0 + zi)
        integral = quad(integrand, 0.0, a, epsabs=0.0, epsrel=1e-13, limit=200)[0]
        out.append(2.5 * omega_m * a_model.efunc(zi) * integral)
    return np.array(out)


def growth_rate_reference(a_model, omega_m, omega_lambda, z):
    """f = d ln D / d ln a = a E'/E + 1 / (a^2 E^3 I), I the growth integral."""
    omega_k = 1.0 - omega_m - omega_lambda
    a = 1.0 / (1.0 + z)
    e = a_model.efunc(z)
    integral = growth_reference(a_model, omega_m, z) / (2.5 * omega_m * e)
    log_slope = (-3 * omega_m / a**3 - 2 * omega_k / a**2) / (2 * e**2)
    return log_slope + 1.0 / (a**2 * e**3 * integral)


@pytest.fixture(params=sorted(MODELS))
def case(request):
    import fentracosmology as fc
    return fc.Cosmology(**MODELS[request.param]), astropy_model(request.param), request.param


@pytest.mark.parametrize("method_name, reference", DISTANCES, ids=[d[0] for d in DISTANCES])
def test_distances_precise_and_table(case, comm, method_name, reference):
    ours, theirs, _ = case
    z = local_part(REDSHIFTS, comm)
    call = getattr(ours, method_name)
    precise_mpc = call(z, units="Mpc")
    precise_h = call(z)  # Mpc/h, the default
    table_mpc = call(z, units="Mpc", method="table")
    expected = reference(theirs, z)
    np.testing.assert_allclose(precise_mpc, expected, rtol=1e-8, atol=1e-9)
    np.testing.assert_allclose(precise_h, expected * ours.h, rtol=1e-8, atol=1e-9)
    np.testing.assert_allclose(table_mpc, expected * TABLE_LIGHT_SPEED_RATIO, rtol=1e-4, atol=1e-9)


def test_scalar_distance_matches_astropy(case):
    ours, theirs, _ = case
    d = ours.luminosity_distance(1.5, units="Mpc")
    assert isinstance(d, float)
    assert d == pytest.approx(theirs.luminosity_distance(1.5).value, rel=1e-8)


def test_hubble_is_astropy_h_over_h(case, comm):
    ours, theirs, _ = case
    z = local_part(REDSHIFTS, comm)
    h = ours.hubble(z)
    np.testing.assert_allclose(h, theirs.H(z).value / ours.h, rtol=1e-13)


def test_growth_both_normalisations(case, comm):
    ours, theirs, _ = case
    z = local_part(REDSHIFTS, comm)
    precise = ours.growth(z)
    precise_today = ours.growth(z, normalisation="today")
    table = ours.growth(z, method="table")
    table_today = ours.growth(z, method="table", normalisation="today")
    expected = growth_reference(theirs, ours.omega_m, z)
    today = growth_reference(theirs, ours.omega_m, np.array([0.0]))[0]
    np.testing.assert_allclose(precise, expected, rtol=1e-8)
    np.testing.assert_allclose(precise_today, expected / today, rtol=1e-8)
    # The table's rectangle rule is offset by about 1.25e-4.
    np.testing.assert_allclose(table, expected, rtol=0, atol=2e-4)
    np.testing.assert_allclose(table_today, expected / today, rtol=0, atol=4e-4)
    assert np.all(table_today[z == 0.0] == 1.0)


def test_growth_rate(case, comm):
    ours, theirs, _ = case
    z = local_part(REDSHIFTS, comm)
    f = ours.growth_rate(z)
    expected = growth_rate_reference(theirs, ours.omega_m, ours.omega_lambda, z)
    np.testing.assert_allclose(f, expected, rtol=1e-7)
