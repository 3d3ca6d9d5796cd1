"""astropy's model interface on Cosmology, against astropy itself, and the round trip
through astropy's models.

Massless models only for the values: astropy's massive neutrinos take a fitting formula
(about 1e-3), the library the exact integral. astropy's own integrals (lookback and
absorption distances) are adaptive quadratures to about 1e-8.
"""

import math

import astropy.cosmology as ac
import astropy.units as u
import numpy as np
import pytest

import fentracosmology as fc

REDSHIFTS = np.array([0.0, 1e-3, 0.3, 1.0, 2.5, 10.0, 1100.0])

# (astropy model, tolerance of the quantities astropy integrates)
MASSLESS = {
    "flat radiation": ac.FlatLambdaCDM(H0=67.0, Om0=0.31, Tcmb0=2.7255, Neff=3.046, m_nu=0.0, Ob0=0.05),
    "open w0wa": ac.w0waCDM(H0=70.0, Om0=0.3, Ode0=0.6, w0=-0.9, wa=0.2, Tcmb0=2.7255, Neff=2.0),
    "closed wCDM": ac.wCDM(H0=72.0, Om0=0.3, Ode0=0.8, w0=-1.1, Tcmb0=2.725, Neff=4.5),
    "no radiation": ac.LambdaCDM(H0=70.0, Om0=0.25, Ode0=0.7, Tcmb0=0.0),
}

PLAIN = ["Om", "Ode", "Ok", "Onu", "Ogamma", "w", "de_density_scale", "inv_efunc", "scale_factor"]
WITH_UNITS = ["Tcmb", "critical_density", "arcsec_per_kpc_comoving", "arcsec_per_kpc_proper"]
INTEGRATED = ["absorption_distance", "lookback_distance"]
TODAY = ["H0", "Om0", "Ode0", "Ok0", "Ob0", "Odm0", "Ogamma0", "Onu0", "Tcmb0", "Neff",
         "hubble_time", "hubble_distance", "critical_density0", "is_flat"]


def _pair(name):
    a = MASSLESS[name]
    return fc.Cosmology.from_astropy(a), a


def _close(ours, theirs, rtol):
    """Same kind (Quantity in an equal unit, or plain), same values to rtol (0 to 0)."""
    assert isinstance(ours, u.Quantity) == isinstance(theirs, u.Quantity)
    if isinstance(theirs, u.Quantity):
        assert ours.unit == theirs.unit
        ours, theirs = ours.value, theirs.value
    np.testing.assert_allclose(ours, theirs, rtol=rtol, atol=0.0)


@pytest.mark.parametrize("name", sorted(MASSLESS))
def test_functions_of_redshift_match_astropy(name):
    ours, theirs = _pair(name)
    for function, rtol in [(f, 1e-10) for f in PLAIN + WITH_UNITS] + [(f, 2e-8) for f in INTEGRATED]:
        z = REDSHIFTS[1:] if function.startswith("arcsec") else REDSHIFTS  # astropy: inf at 0
        _close(getattr(ours, function)(z), getattr(theirs, function)(z), rtol)
        scalar = getattr(ours, function)(0.5)
        assert isinstance(scalar, u.Quantity) or isinstance(scalar, float), function


@pytest.mark.parametrize("name", sorted(MASSLESS))
def test_values_today_match_astropy(name):
    ours, theirs = _pair(name)
    for attribute in TODAY:
        mine, astropy_value = getattr(ours, attribute), getattr(theirs, attribute)
        if astropy_value is None:
            assert mine is None, attribute
        elif isinstance(astropy_value, (bool, np.bool_)):
            assert mine == astropy_value, attribute
        else:
            _close(mine, astropy_value, 1e-10)  # astropy forms Omega_gamma from its own constants


@pytest.mark.parametrize("evaluation", ["fitted", "integrated", "auto"])
def test_astropy_forms_follow_the_models_evaluation(evaluation):
    """lookback_distance and arcsec_per_kpc_* are the model's lookback time and kpc per
    arcmin, computed as its evaluation says (they took the fits whatever it said)."""
    from astropy.constants import c as light
    ours = fc.Cosmology.flat(omega_m=0.3, h=0.7, w0=-0.9, wa=0.2, t_cmb=2.7255,
                             evaluation=evaluation)
    z = np.linspace(0.1, 3.0, 30)
    per_gyr = (1.0 * u.Gyr * light).to_value(u.Mpc)
    np.testing.assert_array_equal(ours.lookback_distance(z).to_value(u.Mpc),
                                  ours.lookback_time(z) * per_gyr)
    for form in ("comoving", "proper"):
        np.testing.assert_array_equal(getattr(ours, f"arcsec_per_kpc_{form}")(z).value,
                                      60.0 / getattr(ours, f"kpc_{form}_per_arcmin")(z))


def test_density_parameters_sum_to_one_with_massive_species():
    c = fc.Cosmology(omega_m=0.3, omega_lambda=0.6, h=0.7, t_cmb=2.7255, n_ur=1.0,
                     m_ncdm=(0.06, 0.3), t_ncdm=(0.71611, 0.8))
    z = np.array([-0.5, 0.0, 1.0, 1e4])
    total = c.Om(z) + c.Ode(z) + c.Ok(z) + c.Ogamma(z) + c.Onu(z)
    np.testing.assert_allclose(total, 1.0, rtol=0, atol=1e-14)
    assert c.Onu(0.0) == pytest.approx(c.Onu0, rel=1e-14)


ROUND_TRIP = dict(
    {name: getattr(ac, name) for name in ac.realizations.available},
    massless_neff_2=ac.FlatLambdaCDM(H0=70, Om0=0.3, Tcmb0=2.7255, Neff=2.0),
    massless_neff_4_5=ac.LambdaCDM(H0=70, Om0=0.3, Ode0=0.65, Tcmb0=2.7255, Neff=4.5, Ob0=0.04),
    neff_0_5=ac.FlatLambdaCDM(H0=70, Om0=0.3, Tcmb0=2.7255, Neff=0.5),
    two_species_one_massive=ac.LambdaCDM(H0=70, Om0=0.3, Ode0=0.6, Tcmb0=2.7255, Neff=2.5,
                                         m_nu=[0.0, 0.1] * u.eV, name="two"),
    five_species=ac.Flatw0waCDM(H0=68, Om0=0.3, w0=-0.9, wa=0.1, Tcmb0=2.7255, Neff=5.3,
                                m_nu=[0, 0, 0.05, 0.1, 0.2] * u.eV, Ob0=0.049),
    three_massive_wcdm=ac.FlatwCDM(H0=69.32, Om0=0.29, w0=-0.95, Tcmb0=2.725,
                                   m_nu=[0.02, 0.03, 0.05] * u.eV, name="three"),
    no_radiation=ac.LambdaCDM(H0=70, Om0=0.3, Ode0=0.7, Tcmb0=0.0, Ob0=0.045),
)


@pytest.mark.parametrize("name", sorted(ROUND_TRIP))
def test_astropy_round_trip_is_equivalent(name):
    original = ROUND_TRIP[name]
    again = fc.Cosmology.from_astropy(original).to_astropy()
    assert type(again) is type(original)
    assert again.is_equivalent(original)
    assert again.name == original.name
    assert again.Ob0 == original.Ob0
    if original.Tcmb0.value > 0 and original.Neff >= 1:
        assert again.Onu0 == pytest.approx(original.Onu0, rel=2e-3)  # astropy's fit: 1e-3


@pytest.mark.parametrize("keywords, difference", [
    (dict(n_ur=2.0328, m_ncdm=(0.06,)), "(4/11)^(1/3)"),
    (dict(n_ur=0.0, m_ncdm=(0.06, 0.1), t_ncdm=fc._parameters.STANDARD_TEMPERATURE,
          deg_ncdm=(1.0, 1.5)), "unequal degeneracies"),
    (dict(n_ur=1.5, m_ncdm=(0.06,), t_ncdm=fc._parameters.STANDARD_TEMPERATURE), "whole number"),
    (dict(n_eff=2.5, m_nu=(0.0, 0.0, 0.06)), "floor(N_eff) = 2"),
])
def test_to_astropy_refuses_what_astropy_cannot_hold(keywords, difference):
    c = fc.Cosmology.flat(omega_m=0.3, h=0.7, t_cmb=2.7255, **keywords)
    with pytest.raises(ValueError) as refused:
        c.to_astropy()
    assert difference in str(refused.value)


def test_species_at_astropy_temperature_convert():
    share = 3.046 / 3
    c = fc.Cosmology.flat(omega_m=0.3, h=0.7, t_cmb=2.7255, n_ur=2 * share, m_ncdm=(0.06,),
                          t_ncdm=fc._parameters.STANDARD_TEMPERATURE, deg_ncdm=share)
    a = c.to_astropy()
    assert a.Neff == pytest.approx(3.046, rel=1e-15) and list(a.m_nu.value) == [0, 0, 0.06]
    # The species model and the shared one astropy reads back: the same distances' bits.
    back = fc.Cosmology.from_astropy(a)
    assert np.array_equal(back.comoving_distance(REDSHIFTS), c.comoving_distance(REDSHIFTS))


def test_flat_takes_keywords_only():
    with pytest.raises(TypeError):
        fc.Cosmology.flat(70, 0.3)  # astropy's order: would be Omega_m = 70, h = 0.3
    assert fc.Cosmology.flat(omega_m=0.3, h=0.7).omega_m == 0.3


@pytest.mark.parametrize("omega_b", [-0.01, 0.31, math.nan])
def test_baryons_outside_the_matter_are_refused(omega_b):
    with pytest.raises(ValueError, match="omega_b"):
        fc.Cosmology.flat(omega_m=0.3, h=0.7, omega_b=omega_b)


def test_baryons_change_no_background_number():
    with_baryons = fc.Cosmology.flat(omega_m=0.3, h=0.7, t_cmb=2.7255, omega_b=0.05)
    without = fc.Cosmology.flat(omega_m=0.3, h=0.7, t_cmb=2.7255)
    assert np.array_equal(with_baryons.comoving_distance(REDSHIFTS), without.comoving_distance(REDSHIFTS))
    assert with_baryons.Ob0 == 0.05 and without.Ob0 is None and with_baryons.Odm0 == 0.3 - 0.05
    assert with_baryons.Ob(1.0) == pytest.approx(with_baryons.Om(1.0) * 0.05 / 0.3, rel=1e-15)
    with pytest.raises(ValueError):
        without.Ob(1.0)


def test_clone_takes_both_names_and_marks_the_name():
    c = fc.planck18
    assert c.name == "Planck18"
    changed = c.clone(Om0=0.35, H0=70 * u.km / u.s / u.Mpc)
    assert (changed.omega_m, changed.h, changed.name) == (0.35, 0.7, "Planck18 (modified)")
    assert changed.Ob0 == c.Ob0 and changed._flat
    assert c.clone(omega_b=0.04, name="mine").name == "mine"
    with pytest.raises(TypeError, match="no parameter"):
        c.clone(Omega_x=1.0)
    assert c.clone() == c and c.clone().name == "Planck18"


def test_name_is_kept_by_pickle_but_not_in_equality():
    import pickle
    named = fc.Cosmology(0.3, 0.7, 0.7, name="mine")
    assert pickle.loads(pickle.dumps(named)).name == "mine"
    assert named == fc.Cosmology(0.3, 0.7, 0.7) and hash(named) == hash(fc.Cosmology(0.3, 0.7, 0.7))
