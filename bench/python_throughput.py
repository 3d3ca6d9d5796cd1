#!/usr/bin/python3
"""Throughput of comoving_distance from Python against the library's own C++ call on the
same laid-out data, and against astropy, measured in this run.

    PYTHONPATH=<build>/python /usr/bin/python3 bench/python_throughput.py [elements] [repeats]
    mpiexec -n K /usr/bin/python3 bench/python_throughput.py [elements] [repeats]

elements is the total over all ranks (default 10^7), split evenly. For each method the
Python figure is the whole call (argument checks, the conversion of each rank's part in
place, the result array); the C++ figure is the library's attribute call alone on the same
elements already laid out in a distributed array (window memory in and out). Each figure
is the best of `repeats` runs. astropy runs on rank 0 alone, on the same rank's share of
the elements. The machine may be shared: compare the ratios, which are measured side by
side.
"""

import sys
import time

import fentracosmology as fc  # first: it chooses Open MPI's one-sided component
import numpy as np
from mpi4py import MPI

TARGET_RATIO = 0.8  # Python call / C++ call, in elements per second


def best_seconds(step, repeats, comm):
    best = float("inf")
    for _ in range(repeats):
        comm.Barrier()
        start = time.perf_counter()
        step()
        comm.Barrier()
        best = min(best, comm.allreduce(time.perf_counter() - start, op=MPI.MAX))
    return best


def main():
    total = int(float(sys.argv[1])) if len(sys.argv) > 1 else 10_000_000
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    comm = MPI.COMM_WORLD
    share = total // comm.size + (1 if comm.rank < total % comm.size else 0)
    start = comm.rank * (total // comm.size) + min(comm.rank, total % comm.size)
    # A survey-like catalogue: a low-discrepancy sequence over 0 <= z < 5, denser low.
    u = np.modf((np.arange(start, start + share) * 0.6180339887498949))[0]
    z = 5.0 * u * u

    model = fc.Cosmology(omega_m=0.3, omega_lambda=0.7, h=0.7)
    rows = []
    for method in ("precise", "table"):
        python_s = best_seconds(lambda: model.comoving_distance(z, method=method, comm=comm),
                                repeats, comm)
        library_s = min(fc._time_distance_call(model, z, 0, True, method == "precise",
                                                  comm) for _ in range(repeats))
        library_s = comm.allreduce(library_s, op=MPI.MAX)
        rows.append((method, total / python_s, total / library_s))

    astropy_rate = None
    if comm.rank == 0:
        from astropy.cosmology import FlatLambdaCDM
        reference = FlatLambdaCDM(H0=70.0, Om0=0.3, Tcmb0=0.0)
        sample = z[: min(len(z), 1_000_000)]
        seconds = best_seconds(lambda: reference.comoving_distance(sample), repeats, MPI.COMM_SELF)
        astropy_rate = len(sample) / seconds

    if comm.rank == 0:
        print(f"comoving_distance, {total} elements on {comm.size} rank(s), best of {repeats}")
        print(f"{'method':<9}{'Python elements/s':>20}{'C++ call elements/s':>22}"
              f"{'Python / C++':>14}{'target':>8}")
        for method, python_rate, library_rate in rows:
            ratio = python_rate / library_rate
            verdict = "met" if ratio >= TARGET_RATIO else "missed"
            print(f"{method:<9}{python_rate:>20.3e}{library_rate:>22.3e}{ratio:>14.2f}"
                  f"{verdict:>8}")
        print(f"astropy FlatLambdaCDM.comoving_distance on one rank: {astropy_rate:.3e} elements/s")
        for method, python_rate, _ in rows:
            print(f"  {method} from Python / astropy: {python_rate / astropy_rate:.1f}"
                  f" (all ranks against one)" if comm.size > 1 else
                  f"  {method} from Python / astropy: {python_rate / astropy_rate:.1f}")


if __name__ == "__main__":
    main()
