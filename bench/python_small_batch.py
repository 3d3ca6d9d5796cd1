#!/usr/bin/python3
"""The Python cost of a small CosmologyBatch, as a vectorised sampler makes one per step:

    PYTHONPATH=build/openmpi/python /usr/bin/python3 bench/python_small_batch.py [--quick]

For flat w0-wa models without radiation and with photons and one 0.06 eV neutrino, K = 1,
16, 32 and 64 parameter sets at 1701 redshifts: the median time of
CosmologyBatch.flat(...) alone, of it plus distance_modulus (one call per step), and of the
loop of K Cosmology.flat(..., evaluation="auto") plus distance_modulus that it replaces;
each repetition with parameter sets of its own so that nothing is reused (made before
the timing). Then the
likelihoods per second of python/examples/supernova_fit.py (32 walkers, one thread).
Figures of one run are comparable with each other; the machine may be shared.
"""

import os
import sys

import numpy as np

import fentracosmology as fc

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "python", "examples"))
import supernova_fit  # noqa: E402
from python_new_model import median_us  # noqa: E402  (this folder's, on sys.path as the script's)

SETS = (1, 16, 32, 64)
SUPERNOVAE = 1701
CLASSES = {
    "w0-wa": dict(h=0.7, wa=0.2),
    "w0-wa + photons + 1 nu": dict(h=0.7, wa=0.2, t_cmb=2.7255, m_nu=(0.0, 0.0, 0.06)),
}


def steps_of(count, repeats):
    """The walkers of each step: Omega_m and w0 of count parameter sets that no other step
    has, as arrays and as lists of floats."""
    spread = np.arange(count, dtype=np.float64)
    steps = [(0.3 + 1e-4 * spread + 1e-9 * i, -1.0 + 1e-4 * spread) for i in range(repeats)]
    return steps, [(om.tolist(), w0.tolist()) for om, w0 in steps]


def main():
    quick = "--quick" in sys.argv[1:]
    repeats, steps = (100, 150) if quick else (600, 600)
    z = np.sort(np.random.default_rng(1).uniform(0.01, 2.3, SUPERNOVAE))
    # The first batches of a process are slower (its heap grows): not timed.
    for i in range(repeats):
        fc.CosmologyBatch.flat(omega_m=0.3 + 1e-9 * i, h=0.7).distance_modulus(z)
    print(f"{'model':24s} {'K':>3s} {'new batch (us)':>15s} {'+ mu (us)':>10s} "
          f"{'K models (us)':>14s} {'batch / K models':>17s}")
    for name, keywords in CLASSES.items():
        for count in SETS:
            arrays, lists = steps_of(count, 3 * repeats)

            def new(i):
                omega_m, w0 = arrays[i]
                fc.CosmologyBatch.flat(omega_m=omega_m, w0=w0, **keywords)

            def new_and_call(i):
                omega_m, w0 = arrays[repeats + i]
                fc.CosmologyBatch.flat(omega_m=omega_m, w0=w0, **keywords).distance_modulus(z)

            def one_by_one(i):
                for om, w in zip(*lists[2 * repeats + i]):
                    fc.Cosmology.flat(omega_m=om, w0=w, evaluation="auto",
                                      **keywords).distance_modulus(z)

            made = median_us(new, repeats)
            batch = median_us(new_and_call, repeats)
            loop = median_us(one_by_one, max(10, repeats // 4))
            print(f"{name:24s} {count:3d} {made:15.1f} {batch:10.1f} {loop:14.1f} "
                  f"{batch / loop:17.2f}", flush=True)
    rate = supernova_fit.run(steps, 32, threads=1)[2]
    print(f"supernova fit, 32 walkers, 1 thread: {rate:.0f} likelihoods per second")


if __name__ == "__main__":
    main()
