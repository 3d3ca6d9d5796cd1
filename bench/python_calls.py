#!/usr/bin/python3
"""The costs of single calls of the package, measured in this run:

    /usr/bin/python3 bench/python_calls.py [large]

- small calls: microseconds per call on 10 redshifts, against astropy's FlatLambdaCDM with
  the same parameters (best of many);
- a large call: seconds and memory of hubble and comoving_distance on `large` elements
  (default 1e8): the traced peak beyond the input (numpy's allocations), in units of the
  result's size;
- interrupt latency: SIGINT from a helper thread 50 ms into a large comoving_distance call,
  milliseconds until the KeyboardInterrupt, and a small call after it.
The machine may be shared: figures of one run are comparable with each other.
"""

import signal
import sys
import threading
import time
import timeit
import tracemalloc

import numpy as np
from astropy.cosmology import FlatLambdaCDM

import fentracosmology as fc


def microseconds(step, number=2000):
    return 1e6 * min(timeit.repeat(step, number=number, repeat=5)) / number


def small_calls(model, reference):
    z = np.linspace(0.1, 3.0, 10)
    rows = [
        ("comoving_distance", lambda: model.comoving_distance(z, units="Mpc"),
         lambda: reference.comoving_distance(z)),
        ("luminosity_distance", lambda: model.luminosity_distance(z, units="Mpc"),
         lambda: reference.luminosity_distance(z)),
        ("hubble", lambda: model.hubble(z), lambda: reference.H(z)),
    ]
    print("10 redshifts per call      ours us   astropy us")
    for name, ours, theirs in rows:
        print(f"{name:24s} {microseconds(ours):9.1f} {microseconds(theirs, 200):12.1f}")


def large_call(model, n):
    u = np.modf(np.arange(n) * 0.6180339887498949)[0]
    z = 5.0 * u * u
    for name in ("comoving_distance", "hubble"):
        f = getattr(model, name)
        f(z[:10])
        tracemalloc.start()
        start = time.perf_counter()
        result = f(z)
        seconds = time.perf_counter() - start
        _, peak = tracemalloc.get_traced_memory()
        tracemalloc.stop()
        print(f"{name:18s} {n:.0e} elements: {seconds:.3f} s, traced peak "
              f"{peak / result.nbytes:.3f} x the result ({result.nbytes / 1e9:.2f} GB)")
        del result
    return z


def interrupt_latency(model, z):
    sent = []

    def interrupt():
        time.sleep(0.05)
        sent.append(time.perf_counter())
        signal.pthread_kill(threading.main_thread().ident, signal.SIGINT)

    helper = threading.Thread(target=interrupt)
    start = time.perf_counter()
    try:
        helper.start()
        model.comoving_distance(z)
        print("the call ended before the signal: give more elements")
    except KeyboardInterrupt:
        latency = time.perf_counter() - sent[0]
        print(f"interrupt: KeyboardInterrupt {1e3 * latency:.1f} ms after SIGINT "
              f"({1e3 * (sent[0] - start):.0f} ms into a {z.size:.0e}-element call)")
    helper.join()
    print(f"after it: {model.comoving_distance(1.0):.6f} h^-1 Mpc to z = 1")


def main():
    n = int(float(sys.argv[1])) if len(sys.argv) > 1 else 100_000_000
    model = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
    small_calls(model, FlatLambdaCDM(H0=70, Om0=0.3, Tcmb0=0))
    z = large_call(model, n)
    interrupt_latency(model, z)


if __name__ == "__main__":
    main()
