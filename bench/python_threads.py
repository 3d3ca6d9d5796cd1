#!/usr/bin/python3
"""Speed-up of threads over one thread on the package's local calls, measured in this run:

    /usr/bin/python3 bench/python_threads.py [elements] [threads] [repeats]

elements (default 4e7) are converted once by one call on one thread, and once split into
`threads` (default 4) equal parts converted by as many threads at once (the calls release
the GIL). Each figure is the best of `repeats` (default 5); the ratio is threaded time /
one-thread time (ideal 1 / threads). Plain python3, one process. The machine may be shared:
compare the ratios, measured side by side, and run when it is quiet.
"""

import os
import sys
import threading
import time

import numpy as np

import fentracosmology as fc

TARGET_RATIO = 0.35  # 4 threads / 1 thread


def best_seconds(step, repeats):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        step()
        best = min(best, time.perf_counter() - start)
    return best


def threaded(call, parts):
    threads = [threading.Thread(target=call, args=(p,)) for p in parts]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


def main():
    total = int(float(sys.argv[1])) if len(sys.argv) > 1 else 40_000_000
    workers = int(sys.argv[2]) if len(sys.argv) > 2 else 4
    repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    u = np.modf(np.arange(total) * 0.6180339887498949)[0]
    z = 5.0 * u * u
    parts = np.array_split(z, workers)
    model = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
    calls = {
        "comoving_distance": model.comoving_distance,
        "luminosity_distance": lambda v: model.luminosity_distance(v, units="Mpc"),
        "growth": model.growth,
        "hubble": model.hubble,
    }
    print(f"{total:.3g} elements, {workers} threads, best of {repeats}; "
          f"{os.cpu_count()} processors, load {os.getloadavg()[0]:.1f}")
    print(f"{'call':22s} {'1 thread s':>11s} {f'{workers} threads s':>12s} {'ratio':>7s}")
    for name, call in calls.items():
        call(z[:1000])  # the fit, outside the measurement
        one = best_seconds(lambda: call(z), repeats)
        many = best_seconds(lambda: threaded(call, parts), repeats)
        print(f"{name:22s} {one:11.4f} {many:12.4f} {many / one:7.3f}")
    print(f"target ratio for 4 threads: <= {TARGET_RATIO}")


if __name__ == "__main__":
    main()
