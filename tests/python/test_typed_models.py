"""Models with w0-wa dark energy, photons and neutrinos, and the quantities beyond the
distances: against astropy, bit for bit against the C++ kernels, their units, the refusals
with their messages, the astropy round trip, pickling and equality."""

import copy
import pickle
from concurrent.futures import ThreadPoolExecutor

import astropy.cosmology as ac
import astropy.units as u
import numpy as np
import pytest
from astropy.cosmology import units as cu
from mpi4py import MPI
from scipy.integrate import quad

import fentracosmology as fc
from conftest import all_ranks_agree, local_part, on_rank_zero, run_model_reference

SELF = MPI.COMM_SELF
T_CMB = 2.7255

# Each model as the package makes it (keywords, made flat) and as astropy makes it.
TYPED = {
    # Flat, matter and a cosmological constant alone: the class whose distances the
    # automatic and integrated evaluations take from its one function.
    "lcdm_flat": (dict(omega_m=0.3, h=0.7), True,
                  lambda: ac.FlatLambdaCDM(H0=70, Om0=0.3, Tcmb0=0, Neff=3.046)),
    "einstein_de_sitter": (dict(omega_m=1.0, h=0.7), True,
                           lambda: ac.FlatLambdaCDM(H0=70, Om0=1.0, Tcmb0=0, Neff=3.046)),
    "w0wa_flat": (dict(omega_m=0.3, h=0.7, w0=-0.75, wa=-0.8), True,
                  lambda: ac.Flatw0waCDM(H0=70, Om0=0.3, w0=-0.75, wa=-0.8, Tcmb0=0, Neff=3.046)),
    "w0wa_open": (dict(omega_m=0.3, omega_de=0.6, h=0.7, w0=-0.9, wa=0.2), False,
                  lambda: ac.w0waCDM(H0=70, Om0=0.3, Ode0=0.6, w0=-0.9, wa=0.2, Tcmb0=0,
                                     Neff=3.046)),
    "wcdm_closed": (dict(omega_m=0.35, omega_de=0.75, h=0.68, w0=-1.1), False,
                    lambda: ac.wCDM(H0=68, Om0=0.35, Ode0=0.75, w0=-1.1, Tcmb0=0, Neff=3.046)),
    "photons_only": (dict(omega_m=0.3, h=0.7, t_cmb=T_CMB, n_eff=0.0), True,
                     lambda: ac.FlatLambdaCDM(H0=70, Om0=0.3, Tcmb0=T_CMB, Neff=0)),
    "massless_nu_open": (dict(omega_m=0.3, omega_de=0.65, h=0.7, t_cmb=T_CMB), False,
                         lambda: ac.LambdaCDM(H0=70, Om0=0.3, Ode0=0.65, Tcmb0=T_CMB,
                                              Neff=3.046, m_nu=0 * u.eV)),
    "one_massive": (dict(omega_m=0.31, h=0.68, t_cmb=T_CMB, m_nu=(0, 0, 0.06)), True,
                    lambda: ac.FlatLambdaCDM(H0=68, Om0=0.31, Tcmb0=T_CMB, Neff=3.046,
                                             m_nu=[0, 0, 0.06] * u.eV)),
    "three_massive_w0wa_closed": (
        dict(omega_m=0.32, omega_de=0.7, h=0.67, w0=-0.95, wa=-0.1, t_cmb=T_CMB,
             m_nu=(0.05, 0.06, 0.1)), False,
        lambda: ac.w0waCDM(H0=67, Om0=0.32, Ode0=0.7, w0=-0.95, wa=-0.1, Tcmb0=T_CMB,
                           Neff=3.046, m_nu=[0.05, 0.06, 0.1] * u.eV)),
}
MASSIVE = {"one_massive", "three_massive_w0wa_closed"}
# astropy takes neutrino masses through a fitting formula good to a few 1e-4 of Omega_nu;
# the package integrates the Fermi-Dirac integral.
MASSLESS_TOLERANCE, FITTING_FORMULA_TOLERANCE = 1e-9, 2e-5


# Neutrinos as species, at their own temperatures (no astropy counterpart).
SPECIES = {
    "species_w0wa_closed": (dict(omega_m=0.3, omega_de=0.75, h=0.68, w0=-0.9, wa=0.2,
                                 t_cmb=T_CMB, omega_b=0.05, n_ur=1.5,
                                 m_ncdm=(0.02, 0.08, 0.3), t_ncdm=(0.71611, 0.7, 0.6),
                                 deg_ncdm=(1.0, 1.0, 2.0)), False, None),
}


def make(name, evaluation="fitted"):
    keywords, flat, _ = TYPED[name] if name in TYPED else SPECIES[name]
    keywords = dict(keywords, evaluation=evaluation)
    return fc.Cosmology.flat(**keywords) if flat else fc.Cosmology(**keywords)


REDSHIFTS = np.array([1e-3, 0.01, 0.1, 0.5, 1.0, 2.0, 3.0, 5.0, 10.0])

def volume_reference(a, z):
    """4 pi times the integral of astropy's differential volume: astropy's own closed form
    cancels in curved models at small z (1.6e-9 at z = 1e-3 for Omega_k = 0.1)."""
    def per_steradian(x):
        return a.differential_comoving_volume(x).to_value(u.Mpc**3 / u.sr)
    return np.array([4 * np.pi * quad(per_steradian, 0.0, zi, epsabs=0.0, epsrel=1e-13,
                                      limit=200)[0] for zi in np.atleast_1d(z)])


# (our call in h-applied units, astropy's in the same unit)
QUANTITIES = [
    ("comoving_distance", lambda c, z: c.comoving_distance(z, units="Mpc"),
     lambda a, z: a.comoving_distance(z).to_value(u.Mpc)),
    ("luminosity_distance", lambda c, z: c.luminosity_distance(z, units="Mpc"),
     lambda a, z: a.luminosity_distance(z).to_value(u.Mpc)),
    ("angular_diameter_distance", lambda c, z: c.angular_diameter_distance(z, units="Mpc"),
     lambda a, z: a.angular_diameter_distance(z).to_value(u.Mpc)),
    ("transverse_comoving_distance", lambda c, z: c.transverse_comoving_distance(z, units="Mpc"),
     lambda a, z: a.comoving_transverse_distance(z).to_value(u.Mpc)),
    ("distance_modulus", lambda c, z: c.distance_modulus(z),
     lambda a, z: a.distmod(z).to_value(u.mag)),
    ("lookback_time", lambda c, z: c.lookback_time(z), lambda a, z: a.lookback_time(z).to_value(u.Gyr)),
    ("age", lambda c, z: c.age(z), lambda a, z: a.age(z).to_value(u.Gyr)),
    ("comoving_volume", lambda c, z: c.comoving_volume(z, units="Mpc"), volume_reference),
    ("differential_comoving_volume", lambda c, z: c.differential_comoving_volume(z, units="Mpc"),
     lambda a, z: a.differential_comoving_volume(z).to_value(u.Mpc**3 / u.sr)),
    ("kpc_proper_per_arcmin", lambda c, z: c.kpc_proper_per_arcmin(z),
     lambda a, z: a.kpc_proper_per_arcmin(z).to_value(u.kpc / u.arcmin)),
    ("kpc_comoving_per_arcmin", lambda c, z: c.kpc_comoving_per_arcmin(z),
     lambda a, z: a.kpc_comoving_per_arcmin(z).to_value(u.kpc / u.arcmin)),
    ("efunc", lambda c, z: c.efunc(z), lambda a, z: a.efunc(z)),
    ("H", lambda c, z: c.H(z), lambda a, z: a.H(z).to_value(u.km / u.s / u.Mpc)),
    ("hubble", lambda c, z: c.hubble(z), lambda a, z: a.efunc(z) * 100.0),
    ("angular_diameter_distance_z1z2",
     lambda c, z: c.angular_diameter_distance_z1z2(z / 2, z, units="Mpc"),
     lambda a, z: a.angular_diameter_distance_z1z2(z / 2, z).to_value(u.Mpc)),
]


def relative_difference(ours, theirs):
    return np.max(np.abs(np.asarray(ours) / np.asarray(theirs) - 1.0))


def magnitude_tolerance(relative):
    """A relative tolerance of the luminosity distance as one of the distance modulus."""
    return 5.0 / np.log(10.0) * relative


@pytest.mark.parametrize("evaluation", ["fitted", "integrated", "auto"])
@pytest.mark.parametrize("name", sorted(TYPED))
@pytest.mark.parametrize("method, ours, theirs", QUANTITIES, ids=[q[0] for q in QUANTITIES])
def test_quantities_against_astropy(name, method, ours, theirs, evaluation):
    c, reference = make(name, evaluation), TYPED[name][2]()
    tolerance = FITTING_FORMULA_TOLERANCE if name in MASSIVE else MASSLESS_TOLERANCE
    got, expected = ours(c, REDSHIFTS), theirs(reference, REDSHIFTS)
    if method == "distance_modulus":
        assert np.max(np.abs(got - expected)) <= magnitude_tolerance(tolerance)
    else:
        assert relative_difference(got, expected) <= tolerance


# Blueshifts: the distance modulus of |D_L|, as astropy gives it.
@pytest.mark.parametrize("name", ["photons_only", "massless_nu_open", "w0wa_open"])
def test_distance_modulus_of_blueshifts_against_astropy(name):
    c, reference = make(name), TYPED[name][2]()
    z = np.array([-0.5, -0.1, -1e-3])
    got = c.distance_modulus(z)
    assert np.all(np.isfinite(got))
    expected = reference.distmod(z).value
    assert np.max(np.abs(got - expected)) <= magnitude_tolerance(MASSLESS_TOLERANCE)


PRESETS = {"planck18": ac.Planck18, "planck15": ac.Planck15, "wmap9": ac.WMAP9}


@pytest.mark.parametrize("preset", sorted(PRESETS))
@pytest.mark.parametrize("method, ours, theirs", QUANTITIES, ids=[q[0] for q in QUANTITIES])
def test_presets_against_astropy(preset, method, ours, theirs):
    c, reference = getattr(fc, preset), PRESETS[preset]
    got, expected = ours(c, REDSHIFTS), theirs(reference, REDSHIFTS)
    if method == "distance_modulus":
        assert np.max(np.abs(got - expected)) <= magnitude_tolerance(FITTING_FORMULA_TOLERANCE)
    else:
        assert relative_difference(got, expected) <= FITTING_FORMULA_TOLERANCE


@pytest.mark.parametrize("preset", sorted(PRESETS))
def test_presets_are_astropys_parameter_sets(preset):
    c, reference = getattr(fc, preset), PRESETS[preset]
    assert fc.Cosmology.from_astropy(reference) == c
    assert c.omega_k == 0.0 and c.curvature_sign == 0
    assert c.omega_m == reference.Om0 and c.to_astropy().H0 == reference.H0
    assert c.t_cmb == reference.Tcmb0.value and c.n_eff == reference.Neff
    assert c.m_nu == tuple(reference.m_nu.value)
    assert c.omega_gamma == pytest.approx(reference.Ogamma0, rel=1e-12)
    assert c.omega_nu == pytest.approx(reference.Onu0, rel=1e-3)  # the fitting formula
    assert c.omega_de == pytest.approx(reference.Ode0, rel=1e-5)


@pytest.mark.parametrize("name", sorted(TYPED))
def test_astropy_round_trip(name):
    c, reference = make(name), TYPED[name][2]()
    there = c.to_astropy()
    assert type(there) is type(reference)
    assert fc.Cosmology.from_astropy(there) == c
    assert fc.Cosmology.from_astropy(reference) == c
    for attribute in ("Om0", "Tcmb0", "Neff", "H0"):
        assert getattr(there, attribute) == getattr(reference, attribute)
    if not TYPED[name][1]:
        assert there.Ode0 == reference.Ode0


def test_from_astropy_refusals():
    with pytest.raises(ValueError, match="w0-wa"):
        fc.Cosmology.from_astropy(ac.wpwaCDM(H0=70, Om0=0.3, Ode0=0.7))
    with pytest.raises(TypeError, match="astropy.cosmology FLRW"):
        fc.Cosmology.from_astropy(fc.planck18)


def test_omegas_today():
    c = make("three_massive_w0wa_closed")
    assert c.omega_k == pytest.approx(1 - c.omega_m - c.omega_de - c.omega_gamma - c.omega_nu,
                                      abs=1e-15)
    assert c.omega_k < 0 and c.curvature_sign == 1
    assert make("w0wa_open").omega_k > 0 and make("w0wa_open").curvature_sign == -1
    flat = make("one_massive")
    assert flat.omega_k == 0.0
    assert flat.omega_m + flat.omega_de + flat.omega_gamma + flat.omega_nu == pytest.approx(1.0)
    lcdm = fc.Cosmology(omega_m=0.3, omega_lambda=0.7)
    assert (lcdm.omega_gamma, lcdm.omega_nu) == (0.0, 0.0)
    for name in ("omega_gamma", "omega_nu", "omega_k", "w0", "wa", "t_cmb", "n_eff", "m_nu"):
        with pytest.raises(AttributeError):
            setattr(c, name, 0.5)


# Refusals, with the parameter their message names.
@pytest.mark.parametrize("keywords, error, message", [
    (dict(t_cmb=-1.0), ValueError, r"t_cmb = -1: must be finite and in \[0.001, 10\] K"),
    (dict(t_cmb=1e100), ValueError, r"t_cmb = 1e\+100: must be finite and in \[0.001, 10\] K"),
    (dict(t_cmb=1e6), ValueError, r"t_cmb = 1000000: must be finite and in \[0.001, 10\] K"),
    (dict(t_cmb=T_CMB, m_nu=(1e300, 0, 0)), ValueError, r"m_nu\[0\] = 1.*e\+300: .* \[0, 10\] eV"),
    (dict(omega_m=1e300), ValueError, r"omega_m = 1.*e\+300: must be finite and in \[0.001, 10\]"),
    (dict(omega_de=50.0, t_cmb=T_CMB), ValueError, r"omega_de = 50: must be finite and in \[-10, 10\]"),
    (dict(n_eff=100.0), ValueError, r"n_eff = 100: must be finite and in \[0, 20\]"),
    (dict(n_eff=-0.5), ValueError, r"n_eff = -0.5"),
    (dict(t_cmb=T_CMB, m_nu=(0, 0, -0.1)), ValueError, r"m_nu\[2\] = -0.1"),
    (dict(w0=-0.3, wa=0.5), ValueError, r"w0 \+ wa = 0.2\d*: must be below 0"),
    (dict(w0=float("nan")), ValueError, "w0 must be finite"),
    (dict(m_nu=(0.0, 0.06)), TypeError, "m_nu must be 3 masses"),
    (dict(m_nu=0.06), TypeError, "m_nu must be 3 masses"),
    (dict(m_nu=(0, 0, "x")), TypeError, r"m_nu\[2\] must be a real number"),
    (dict(wa="0"), TypeError, "wa must be a real number"),
    (dict(omega_m=0.3, omega_de=1.8, t_cmb=T_CMB), ValueError, "no big bang"),
])
def test_parameter_refusals(keywords, error, message):
    with pytest.raises(error, match=message):
        fc.Cosmology(**keywords)


def test_flat_refusals():
    with pytest.raises(ValueError, match="h is H0 / 100"):
        fc.Cosmology.flat(omega_m=0.3, h=67.0)
    with pytest.raises(ValueError, match="omega_m must be positive"):
        fc.Cosmology.flat(omega_m=0.0, h=0.7)
    with pytest.raises(TypeError):
        fc.Cosmology.flat(omega_m=0.3, omega_de=0.7)
    # Once a crash in the model's set-up: now refused before it.
    with pytest.raises(ValueError, match=r"t_cmb = 1.*e\+300: must be finite and in \[0.001, 10\] K"):
        fc.Cosmology.flat(omega_m=0.3, h=0.7, t_cmb=1e300)


TABLE_MESSAGE = r"method='table' needs a cosmological constant without radiation"


@pytest.mark.parametrize("name", ["w0wa_flat", "photons_only", "one_massive"])
@pytest.mark.parametrize("call", [
    lambda c: c.comoving_distance(1.0, method="table"),
    lambda c: c.luminosity_distance(1.0, method="table", units="Mpc"),
    lambda c: c.growth(1.0, method="table"),
])
def test_table_method_refused_beyond_a_cosmological_constant(name, call):
    with pytest.raises(ValueError, match=TABLE_MESSAGE):
        call(make(name))


def test_redshift_at_refusals():
    c = make("w0wa_flat")
    with pytest.raises(ValueError, match="quantity must be one of 'comoving_distance'"):
        c.redshift_at("age", 1.0)
    with pytest.raises(u.UnitTypeError, match="must be in Gyr"):
        c.redshift_at("lookback_time", 1.0 * u.Mpc)
    with pytest.raises(u.UnitTypeError, match="lookback_time must be in Gyr"):
        c.redshift_at("lookback_time", 1.0 * u.mag)


INVERSES = [("comoving_distance", lambda c, z: c.comoving_distance(z, units="Mpc")),
            ("luminosity_distance", lambda c, z: c.luminosity_distance(z, units="Mpc")),
            ("distance_modulus", lambda c, z: c.distance_modulus(z)),
            ("lookback_time", lambda c, z: c.lookback_time(z)),
            ("comoving_volume", lambda c, z: c.comoving_volume(z, units="Mpc"))]


@pytest.mark.parametrize("name", ["three_massive_w0wa_closed", "w0wa_open", "photons_only"])
@pytest.mark.parametrize("quantity, forward", INVERSES, ids=[q for q, _ in INVERSES])
@pytest.mark.parametrize("evaluation", ["fitted", "integrated", "auto"])
def test_redshift_at_inverts(name, quantity, forward, evaluation):
    c = make(name, evaluation)
    z = np.geomspace(1e-3, 20.0, 200)
    keywords = dict(units="Mpc") if quantity.endswith(("distance", "volume")) else {}
    values = forward(c, z)
    back = c.redshift_at(quantity, values, **keywords)
    assert np.max(np.abs(back - z) / (1 + z)) <= 1e-9
    # Each value's redshift has the same bits alone as among the others.
    for i in (0, 57, 199):
        alone = c.redshift_at(quantity, values[i:i + 1], **keywords)
        assert alone.tobytes() == back[i:i + 1].tobytes()


# The inverses find astropy's redshifts: astropy's distances in, by every evaluation
# (the Newton search on the series, or the fits).
@pytest.mark.parametrize("name", ["w0wa_open", "photons_only", "massless_nu_open"])
@pytest.mark.parametrize("quantity, theirs",
                         [("comoving_distance", lambda a, z: a.comoving_distance(z)),
                          ("luminosity_distance", lambda a, z: a.luminosity_distance(z))],
                         ids=["comoving_distance", "luminosity_distance"])
@pytest.mark.parametrize("evaluation", ["fitted", "integrated", "auto"])
def test_redshift_at_finds_astropys_redshift(name, quantity, theirs, evaluation):
    c, reference = make(name, evaluation), TYPED[name][2]()
    z = np.geomspace(1e-3, 10.0, 40)
    back = c.redshift_at(quantity, theirs(reference, z))
    assert np.max(np.abs(back - z) / (1 + z)) <= 2 * MASSLESS_TOLERANCE


# Luminosity distances and moduli beyond z = 1e5, where the Newton search hands over to the
# fits (they were NaN there), have their redshift back by every evaluation.
@pytest.mark.parametrize("evaluation", ["fitted", "integrated", "auto"])
def test_luminosity_inverses_beyond_the_search(evaluation):
    c = make("one_massive", evaluation)
    z = np.geomspace(1e4, 1e12, 17)
    for quantity, values in (("luminosity_distance", c.luminosity_distance(z)),
                             ("distance_modulus", c.distance_modulus(z))):
        back = c.redshift_at(quantity, values)
        assert np.max(np.abs(back - z) / (1 + z)) <= 1e-9, quantity


# D_A between two redshifts across short intervals: astropy integrates the interval
# itself, as the package does for them.
@pytest.mark.parametrize("name", ["photons_only", "massless_nu_open", "w0wa_open"])
def test_angular_diameter_between_short_intervals_against_astropy(name):
    c, reference = make(name), TYPED[name][2]()
    z1 = np.array([1.0, 3.0, 1.0, 0.5, 1100.0])
    z2 = z1 + np.array([1e-8, 1e-6, 1e-10, 1e-3, 1e-3])
    got = c.angular_diameter_distance_z1z2(z1, z2, units="Mpc")
    expected = reference.angular_diameter_distance_z1z2(z1, z2).value
    assert relative_difference(got, expected) <= MASSLESS_TOLERANCE


# Every luminosity distance and modulus the forward call gives has its redshift back,
# z >= 1e5 included.
@pytest.mark.parametrize("quantity, forward", INVERSES[1:3], ids=[q for q, _ in INVERSES[1:3]])
def test_luminosity_inverses_at_the_earliest_times(quantity, forward):
    c = fc.planck18
    z = np.geomspace(1e4, 1e12, 33)
    keywords = dict(units="Mpc") if quantity.endswith("distance") else {}
    back = c.redshift_at(quantity, forward(c, z), **keywords)
    assert np.max(np.abs(back - z) / (1.0 + z)) <= 1e-9


def test_units_of_each_new_quantity():
    c = make("one_massive")
    z = np.array([0.5, 1.0, 2.0]) * u.one
    mpc_h = u.Mpc / cu.littleh
    expected = [
        (c.transverse_comoving_distance(z), mpc_h),
        (c.transverse_comoving_distance(z, units="Mpc"), u.Mpc),
        (c.distance_modulus(z), u.mag),
        (c.lookback_time(z), u.Gyr),
        (c.age(z), u.Gyr),
        (c.comoving_volume(z), mpc_h**3),
        (c.comoving_volume(z, units="Mpc"), u.Mpc**3),
        (c.differential_comoving_volume(z), mpc_h**3 / u.sr),
        (c.differential_comoving_volume(z, units="Mpc"), u.Mpc**3 / u.sr),
        (c.kpc_proper_per_arcmin(z), u.kpc / u.arcmin),
        (c.kpc_comoving_per_arcmin(z), u.kpc / u.arcmin),
        (c.angular_diameter_distance_z1z2(0.0 * u.one, z, units="Mpc"), u.Mpc),
        (c.efunc(z), u.dimensionless_unscaled),
        (c.H(z), u.km / u.s / u.Mpc),
        (c.hubble(z), u.km / u.s / u.Mpc * cu.littleh),
        (c.growth(z), u.dimensionless_unscaled),
        (c.redshift_at("luminosity_distance", 6000 * u.Mpc), u.dimensionless_unscaled),
        (c.redshift_at("comoving_volume", 1e10 * mpc_h**3), u.dimensionless_unscaled),
    ]
    for got, unit in expected:
        assert isinstance(got, u.Quantity) and got.unit == unit
    # A Quantity's value is the plain call's; an astropy unit asked gives a Quantity in it.
    plain = z.value
    np.testing.assert_array_equal(c.comoving_volume(z, units="Mpc").value,
                                  c.comoving_volume(plain, units="Mpc"))
    assert not isinstance(c.lookback_time(plain), u.Quantity)
    gpc3 = c.comoving_volume(plain, units=u.Gpc**3)
    assert gpc3.unit == u.Gpc**3
    np.testing.assert_allclose(gpc3.value, c.comoving_volume(plain, units="Mpc") / 1e9, rtol=1e-15)
    assert c.transverse_comoving_distance(plain, units=u.Gpc / cu.littleh).unit == u.Gpc / cu.littleh
    # A Quantity in its own unit: read there, h^-1 units included.
    d = c.comoving_distance(1.0, units="Mpc/h")
    volume = c.comoving_volume(1.0, units="Mpc")
    assert c.redshift_at("comoving_volume", volume, units=u.Mpc**3) == pytest.approx(1.0, abs=1e-9)
    for value in (d * mpc_h, d / 1000 * u.Gpc / cu.littleh, c.lookback_time(1.0) * 1e3 * u.Myr):
        quantity = "lookback_time" if value.unit == u.Myr else "comoving_distance"
        assert c.redshift_at(quantity, value).value == pytest.approx(1.0, abs=1e-9)


def test_z1z2_broadcasts_and_masks():
    c = make("wcdm_closed")
    z1, z2 = np.array([0.0, 0.5]), np.array([[1.0], [2.0], [0.2]])
    got = c.angular_diameter_distance_z1z2(z1, z2, units="Mpc")
    assert got.shape == (3, 2) and np.isnan(got[2, 1])
    np.testing.assert_array_equal(got[:, 0], c.angular_diameter_distance(z2[:, 0], units="Mpc"))
    masked = c.angular_diameter_distance_z1z2(np.ma.masked_array(z1, [False, True]), 1.0)
    assert masked.mask.tolist() == [False, True]


def test_every_quantity_of_the_table_has_a_method():
    names = {q["name"] for q in fc.QUANTITIES}
    assert "differential_comoving_volume" in names and len(names) == len(fc.QUANTITIES)
    for q in fc.QUANTITIES:
        method = q["name"] if hasattr(fc.Cosmology, q["name"]) else q["name"] + "_distance"
        assert callable(getattr(fc.Cosmology, method)), q["name"]
    c = make("w0wa_flat")
    for q in fc.QUANTITIES:
        if q["invertible"]:
            method = q["name"] if hasattr(fc.Cosmology, q["name"]) else q["name"] + "_distance"
            assert np.isfinite(c.redshift_at(method, 1.0))


@pytest.mark.parametrize("name", sorted(TYPED))
def test_pickle_equality_and_hash_cover_every_parameter(name):
    c = make(name)
    z = np.linspace(0.0, 4.0, 17)
    expected = c.lookback_time(z)
    for again in (pickle.loads(pickle.dumps(c)), copy.deepcopy(c),
                  eval(repr(c), {"Cosmology": fc.Cosmology})):
        assert again == c and hash(again) == hash(c)
        np.testing.assert_array_equal(again.lookback_time(z), expected)
    keywords, flat = TYPED[name][:2]
    changes = dict(w0=-0.01, wa=0.01, t_cmb=0.01, n_eff=0.01, m_nu=(0.01, 0.0, 0.0))
    for changed, step in changes.items():
        other = dict(keywords)
        value = getattr(c, changed)
        other[changed] = (tuple(np.add(value, step)) if changed == "m_nu" else value + step)
        if changed in ("m_nu", "n_eff") and not c.t_cmb:
            other["t_cmb"] = T_CMB
        differs = fc.Cosmology.flat(**other) if flat else fc.Cosmology(**other)
        assert differs != c and hash(differs) != hash(c), changed
    # The evaluation method is part of the model as written: kept, and told apart.
    integrated = make(name, "integrated")
    assert integrated != c and integrated.evaluation == "integrated" and c.evaluation == "fitted"
    summed = integrated.lookback_time(z)
    for again in (pickle.loads(pickle.dumps(integrated)),
                  eval(repr(integrated), {"Cosmology": fc.Cosmology})):
        assert again == integrated and hash(again) == hash(integrated)
        np.testing.assert_array_equal(again.lookback_time(z), summed)
    with pytest.raises(ValueError, match="evaluation"):
        make(name, "summed")
    if flat:
        # A flat model is not the model of its omega_de with curvature decided from Omega_k.
        assert c != fc.Cosmology(omega_de=c.omega_de, **keywords)


BITWISE_REDSHIFTS = np.concatenate([np.linspace(-0.5, 0.0, 11), np.geomspace(1e-5, 1100.0, 301),
                                    [np.nan, np.inf, -1.0, -2.0]])
UNITS = {"Mpc/h": "mpc_over_h", "Mpc": "mpc"}
# (method, table name, takes units=)
TABLE_METHODS = [
    ("comoving_distance", "comoving", True), ("comoving_over_1pz", "comoving_over_1pz", True),
    ("transverse_comoving_distance", "transverse_comoving", True),
    ("angular_diameter_distance", "angular_diameter", True),
    ("luminosity_distance", "luminosity", True), ("distance_modulus", "distance_modulus", False),
    ("lookback_time", "lookback_time", False), ("age", "age", False),
    ("comoving_volume", "comoving_volume", True),
    ("differential_comoving_volume", "differential_comoving_volume", True),
    ("kpc_proper_per_arcmin", "kpc_proper_per_arcmin", False),
    ("kpc_comoving_per_arcmin", "kpc_comoving_per_arcmin", False),
    ("hubble", "hubble", False), ("growth_rate", "growth_rate", False),
]


def same_bits_on_every_rank(comm, ours, reference):
    same = np.array_equal(ours, local_part(reference, comm), equal_nan=True)
    assert all_ranks_agree(comm, same)
    assert same


@pytest.mark.parametrize("name", ["three_massive_w0wa_closed", "w0wa_open", "photons_only",
                                  "species_w0wa_closed"])
@pytest.mark.parametrize("units", sorted(UNITS))
def test_same_bits_as_the_cpp_kernels(name, units, comm, model_reference):
    c = make(name)
    z = BITWISE_REDSHIFTS
    part = local_part(z, comm)
    for method, quantity, takes_units in TABLE_METHODS:
        keywords = dict(units=units) if takes_units else {}
        ours = getattr(c, method)(part, **keywords)
        reference = on_rank_zero(comm, lambda: run_model_reference(
            model_reference, quantity, UNITS[units] if takes_units else "mpc", "today", c, z))
        same_bits_on_every_rank(comm, ours, reference)
    for normalisation in ("today", "a"):
        reference = on_rank_zero(comm, lambda: run_model_reference(
            model_reference, "growth", "mpc", normalisation, c, z))
        same_bits_on_every_rank(comm, c.growth(part, normalisation=normalisation), reference)
    far = z + 0.5
    reference = on_rank_zero(comm, lambda: run_model_reference(
        model_reference, "between", UNITS[units], "today", c, np.concatenate([z, far])))
    same_bits_on_every_rank(comm, c.angular_diameter_distance_z1z2(part, local_part(far, comm),
                                                                   units=units), reference)
    values = np.geomspace(1.0, 1e4, 101)
    for method in ("comoving_distance", "luminosity_distance", "comoving_volume"):
        reference = on_rank_zero(comm, lambda: run_model_reference(
            model_reference, "redshift_at:" + TABLE_METHODS[[m for m, _, _ in TABLE_METHODS]
                                                            .index(method)][1],
            UNITS[units], "today", c, values))
        same_bits_on_every_rank(comm, c.redshift_at(method, local_part(values, comm),
                                                    units=units), reference)


def test_threads_build_the_fits_at_once_and_give_the_same_bits():
    # Parameters no other test takes, so that the threads race to build every fit.
    c = fc.Cosmology(omega_m=0.3125, omega_de=0.6875, h=0.6875, w0=-0.8125, wa=-0.25,
                     t_cmb=T_CMB, m_nu=(0.0125, 0.025, 0.05))
    z = np.linspace(0.0, 8.0, 300001)

    def convert(_):
        return (c.lookback_time(z), c.age(z), c.growth(z), c.growth_rate(z),
                c.redshift_at("distance_modulus", np.linspace(30.0, 48.0, 1001)))

    with ThreadPoolExecutor(4) as pool:
        results = list(pool.map(convert, range(4)))
    again = fc.Cosmology(**c._arguments())
    expected = (again.lookback_time(z), again.age(z), again.growth(z), again.growth_rate(z),
                again.redshift_at("distance_modulus", np.linspace(30.0, 48.0, 1001)))
    for result in results:
        for got, want in zip(result, expected):
            np.testing.assert_array_equal(got, want)
