"""One route for every model: a model with a cosmological constant gives the bits of the typed
model's C++ kernels for every quantity and every inverse, and so the same bits however it is
written (w0 = -1 and wa = 0 given, omega_de for omega_lambda, from astropy); and the compiled
redshift_at refuses a quantity without an inverse, naming the quantities with one."""

import inspect

import astropy.cosmology as ac
import numpy as np
import pytest

import fentracosmology as fc
from conftest import all_ranks_agree, local_part, on_rank_zero, run_model_reference

# Each model several ways, all with the same parameters. h = 0.6766 is one where
# c/H0 = 2997.92458 / h and 2997.92458 * (1 / h) differ in the last bit.
SPELLINGS = {
    "lcdm_flat_omk0": lambda: [
        fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7),
        fc.Cosmology(omega_m=0.3, omega_de=0.7, h=0.7, w0=-1.0, wa=0.0),
        fc.Cosmology.from_astropy(ac.LambdaCDM(H0=70, Om0=0.3, Ode0=0.7, Tcmb0=0)),
        fc.Cosmology.from_astropy(ac.w0waCDM(H0=70, Om0=0.3, Ode0=0.7, w0=-1, wa=0, Tcmb0=0))],
    "lcdm_made_flat": lambda: [
        fc.Cosmology.flat(omega_m=0.31, h=0.6766),
        fc.Cosmology.flat(omega_m=0.31, h=0.6766, w0=-1.0, wa=0.0),
        fc.Cosmology.from_astropy(ac.FlatLambdaCDM(H0=67.66, Om0=0.31, Tcmb0=0)),
        fc.Cosmology.from_astropy(ac.Flatw0waCDM(H0=67.66, Om0=0.31, w0=-1, wa=0, Tcmb0=0))],
    "lcdm_open": lambda: [
        fc.Cosmology(omega_m=0.3, omega_lambda=0.5, h=0.7),
        fc.Cosmology(omega_m=0.3, omega_de=0.5, h=0.7, curvature="open", w0=-1.0, wa=0.0),
        fc.Cosmology.from_astropy(ac.wCDM(H0=70, Om0=0.3, Ode0=0.5, w0=-1, Tcmb0=0))],
    "lcdm_closed": lambda: [
        fc.Cosmology(omega_m=0.3, omega_lambda=0.9, h=0.7),
        fc.Cosmology(omega_m=0.3, omega_de=0.9, h=0.7, w0=-1.0, wa=0.0),
        fc.Cosmology.from_astropy(ac.LambdaCDM(H0=70, Om0=0.3, Ode0=0.9, Tcmb0=0))],
    "planck18": lambda: [
        fc.planck18, fc.Cosmology.from_astropy(ac.Planck18),
        fc.Cosmology.flat(**fc.planck18._arguments())],
}
REDSHIFTS = np.concatenate([np.linspace(-0.5, 0.0, 11), np.geomspace(1e-5, 1100.0, 301),
                            [np.nan, np.inf, -1.0, -2.0]])
UNITS = {"Mpc/h": "mpc_over_h", "Mpc": "mpc"}


def method_of(name):
    return name if hasattr(fc.Cosmology, name) else name + "_distance"


def takes_units(method):
    return "units" in inspect.signature(getattr(fc.Cosmology, method)).parameters


# (what the reference program computes, normalisation, units, the call on a model and a part)
def forward_cases():
    cases = []
    for q in fc.QUANTITIES:
        method = method_of(q["name"])
        normalisations = ("today", "a") if q["name"] == "growth" else ("today",)
        for units in (UNITS if takes_units(method) else ["Mpc"]):
            for normalisation in normalisations:
                keywords = dict(units=units) if takes_units(method) else {}
                if q["name"] == "growth":
                    keywords = dict(normalisation=normalisation)
                cases.append((q["name"], normalisation, units,
                              lambda c, z, m=method, k=keywords: getattr(c, m)(z, **k)))
        if q["name"] == "angular_diameter":
            for units in UNITS:
                cases.append(("between", "today", units,
                              lambda c, z, u=units: c.angular_diameter_distance_z1z2(
                                  z, z + 0.5, units=u)))
    return cases


INVERTIBLE = [q["name"] for q in fc.QUANTITIES if q["invertible"]]


# (the inverted quantity, units, the values inverted on a model, the call on a model and a
# part, the call's name)
def inverse_cases():
    cases = []
    z = np.concatenate([np.geomspace(1e-4, 1e4, 201), [0.0]])
    for name in INVERTIBLE:
        method = method_of(name)
        for units in (UNITS if takes_units(method) else ["Mpc"]):
            keywords = dict(units=units) if takes_units(method) else {}

            def values(c, m=method, k=keywords):
                reached = getattr(c, m)(z, **k)
                return np.concatenate([reached, [-1.0, np.nan, 2 * np.nanmax(reached)]])
            cases.append((name, units, values,
                          lambda c, v, m=method, k=keywords: c.redshift_at(m, v, **k),
                          "redshift_at"))
            if name == "comoving":
                cases.append((name, units, values,
                              lambda c, v, k=keywords: c.redshift_at_distance(v, **k),
                              "redshift_at_distance"))
    return cases


def same_bits_on_every_rank(comm, ours, reference):
    """True on every rank when every rank's part has the reference's bits."""
    same = ours.shape == reference.shape and np.array_equal(ours, reference, equal_nan=True)
    return all_ranks_agree(comm, same)


@pytest.mark.parametrize("name", sorted(SPELLINGS))
def test_every_quantity_is_the_kernels_bits(name, comm, model_reference):
    c = SPELLINGS[name]()[0]
    part = local_part(REDSHIFTS, comm)
    differing = []
    for what, normalisation, units, call in forward_cases():
        z = np.concatenate([REDSHIFTS, REDSHIFTS + 0.5]) if what == "between" else REDSHIFTS
        reference = on_rank_zero(comm, lambda: run_model_reference(
            model_reference, what, UNITS[units], normalisation, c, z))
        if not same_bits_on_every_rank(comm, call(c, part), local_part(reference, comm)):
            differing.append((what, units, normalisation))
    for what, units, values, call, label in inverse_cases():
        v = values(c)
        reference = on_rank_zero(comm, lambda: run_model_reference(
            model_reference, "redshift_at:" + what, UNITS[units], "today", c, v))
        if not same_bits_on_every_rank(comm, call(c, local_part(v, comm)),
                                       local_part(reference, comm)):
            differing.append((label, what, units))
    assert not differing


@pytest.mark.parametrize("name", sorted(SPELLINGS))
def test_every_spelling_gives_the_same_bits(name):
    # Not all equal as models: astropy's N_eff is not the package's default, which no
    # model without radiation reads.
    first, *others = SPELLINGS[name]()
    for other in others:
        assert other.curvature_sign == first.curvature_sign
        for _, _, _, call in forward_cases():
            np.testing.assert_array_equal(call(other, REDSHIFTS), call(first, REDSHIFTS))
        for _, _, values, call, _ in inverse_cases():
            v = values(first)
            np.testing.assert_array_equal(call(other, v), call(first, v))


NOT_INVERTIBLE = [q["name"] for q in fc.QUANTITIES if not q["invertible"]]


@pytest.mark.parametrize("name", NOT_INVERTIBLE)
def test_compiled_redshift_at_refuses_a_quantity_without_inverse(name):
    c = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
    message = (f"redshift_at: {name} has no inverse; the invertible quantities are "
               + ", ".join(INVERTIBLE))
    # Refused before the values are looked at: a two-dimensional array is not read.
    for values in (np.ones(3), np.ones((2, 2))):
        with pytest.raises(ValueError) as refused:
            fc._core.redshift_at(c._typed, fc._CODE[name], values, True, c._evaluation)
        assert str(refused.value) == message
