#!/usr/bin/python3
"""The Python cost of one new model and its first distance modulus, against astropy in the
same run:

    PYTHONPATH=build/openmpi/python /usr/bin/python3 bench/python_new_model.py [--quick]

For flat LambdaCDM, w0-wa, w0-wa with photons (and massless neutrinos), with photons and
one 0.06 eV neutrino and with photons and three massive neutrinos, at n = 10 and 1701
redshifts: the median time of fentracosmology.Cosmology.flat(...) alone, of it plus
distance_modulus (the default fitted evaluation, and evaluation="auto"), and of astropy's
new model plus distance_modulus; each repetition with a parameter set of its own so that
nothing is reused. The ratio is astropy's time over the cheaper of the two evaluations.
Figures of one run are comparable with each other; the machine may be shared.
"""

import statistics
import sys
import time

import numpy as np
import astropy.units as u
from astropy import cosmology as ac

import fentracosmology as fc

SIZES = (10, 1701)
NU_MASSES = (0.0, 0.0, 0.06)
THREE_NU_MASSES = (0.02, 0.03, 0.05)
CLASSES = {
    "LCDM": (lambda e: dict(omega_m=0.3 + e, h=0.7),
             lambda e: ac.FlatLambdaCDM(H0=70, Om0=0.3 + e, Tcmb0=0)),
    "w0-wa": (lambda e: dict(omega_m=0.3 + e, h=0.7, w0=-0.9, wa=0.2),
              lambda e: ac.Flatw0waCDM(H0=70, Om0=0.3 + e, w0=-0.9, wa=0.2, Tcmb0=0)),
    "photons": (
        lambda e: dict(omega_m=0.3 + e, h=0.7, w0=-0.9, wa=0.2, t_cmb=2.7255),
        lambda e: ac.Flatw0waCDM(H0=70, Om0=0.3 + e, w0=-0.9, wa=0.2, Tcmb0=2.7255,
                                 Neff=3.046)),
    "photons + 3 nu": (
        lambda e: dict(omega_m=0.3 + e, h=0.7, w0=-0.9, wa=0.2, t_cmb=2.7255,
                       m_nu=THREE_NU_MASSES),
        lambda e: ac.Flatw0waCDM(H0=70, Om0=0.3 + e, w0=-0.9, wa=0.2, Tcmb0=2.7255,
                                 m_nu=list(THREE_NU_MASSES) * u.eV)),
    "photons + 1 nu": (
        lambda e: dict(omega_m=0.3 + e, h=0.7, w0=-0.9, wa=0.2, t_cmb=2.7255, m_nu=NU_MASSES),
        lambda e: ac.Flatw0waCDM(H0=70, Om0=0.3 + e, w0=-0.9, wa=0.2, Tcmb0=2.7255,
                                 m_nu=list(NU_MASSES) * u.eV)),
}


def median_us(step, repeats):
    """Median wall time of step(i) in microseconds over repeats calls."""
    times = []
    for i in range(repeats):
        start = time.perf_counter()
        step(i)
        times.append(time.perf_counter() - start)
    return 1e6 * statistics.median(times)


def main():
    quick = "--quick" in sys.argv[1:]
    ours_repeats, astropy_repeats = (300, 30) if quick else (3000, 200)
    print(f"{'model':16s} {'n':>5s} {'new (us)':>9s} {'new+call (us)':>14s} "
          f"{'auto (us)':>10s} {'astropy (us)':>13s} {'ratio':>7s}")
    for name, (keywords, astropy_model) in CLASSES.items():
        for n in SIZES:
            z = np.linspace(0.01, 2.3, n)

            def new(i):
                fc.Cosmology.flat(**keywords(1e-7 * i))

            def new_and_call(i):
                fc.Cosmology.flat(**keywords(1e-7 * i)).distance_modulus(z)

            def new_and_auto(i):
                fc.Cosmology.flat(**keywords(1e-7 * i), evaluation="auto").distance_modulus(z)

            def theirs(i):
                astropy_model(1e-7 * i).distmod(z)

            new_model = median_us(new, ours_repeats)
            with_call = median_us(new_and_call, ours_repeats)
            automatic = median_us(new_and_auto, ours_repeats)
            reference = median_us(theirs, astropy_repeats)
            print(f"{name:16s} {n:5d} {new_model:9.1f} {with_call:14.1f} {automatic:10.1f} "
                  f"{reference:13.1f} {reference / min(with_call, automatic):6.0f}x")


if __name__ == "__main__":
    main()
