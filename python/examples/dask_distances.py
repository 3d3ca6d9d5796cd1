#!/usr/bin/python3
"""Distances of a large catalogue with dask's threaded scheduler: the package's calls
release the GIL, so the blocks convert on all threads at once, and the result is the
direct call's, bit for bit.

    /usr/bin/python3 python/examples/dask_distances.py [elements] [threads]
"""

import sys
import time

import dask.array as da
import numpy as np

import fentracosmology as fc


def main():
    n = int(float(sys.argv[1])) if len(sys.argv) > 1 else 10_000_000
    threads = int(sys.argv[2]) if len(sys.argv) > 2 else 4
    model = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
    z = np.random.default_rng(1).uniform(0.0, 3.0, n)

    start = time.perf_counter()
    direct = model.luminosity_distance(z, units="Mpc")
    one_call = time.perf_counter() - start

    blocks = da.from_array(z, chunks=n // (4 * threads) + 1)
    lazy = blocks.map_blocks(model.luminosity_distance, units="Mpc", dtype=np.float64)
    start = time.perf_counter()
    threaded = lazy.compute(scheduler="threads", num_workers=threads)
    with_dask = time.perf_counter() - start

    same = np.array_equal(threaded, direct)
    print(f"{n:.0e} luminosity distances: one call {one_call:.3f} s, dask on {threads} "
          f"threads {with_dask:.3f} s; the same bits: {same}")
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
