"""Calls that make no MPI call run without the GIL (another thread runs Python code while
one converts): threads, and dask's threaded scheduler, give the direct call's bits, also
with two models converting at once; Ctrl-C stops a long call and leaves the module
usable; and the interpreter exits cleanly with daemon threads inside calls."""

import signal
import subprocess
import sys
import threading
import time
import traceback

import numpy as np
import pytest
from mpi4py import MPI

import fentracosmology as fc
from conftest import MODELS, on_rank_zero, process_environment
from fentracosmology import _core

SELF = MPI.COMM_SELF
WORKERS = 4


def catalogue(n, seed=5):
    z = np.random.default_rng(seed).uniform(-0.5, 6.0, n)
    z[::89] = np.nan
    return z


# What each thread computes: every kind of local call, so that each of the library's
# lazily built tables is asked for while other threads convert.
def conversions(model, z):
    return (model.comoving_distance(z, comm=SELF), model.luminosity_distance(z, units="Mpc"),
            model.growth(z, normalisation="today"), model.growth(z, method="table"),
            model.growth_rate(z), model.hubble(z),
            model.redshift_at_distance(np.abs(z) * 1000.0))


def test_threads_give_the_direct_bits():
    # Two models in turn: the threads keep asking the library for the other one's fit.
    models = [fc.Cosmology(**MODELS["closed"]), fc.Cosmology(**MODELS["open"])]
    parts = np.array_split(catalogue(200_000), 2 * WORKERS)
    jobs = [(models[k % 2], part) for k, part in enumerate(parts)]
    expected = [conversions(m, part) for m, part in jobs]
    results = [None] * len(jobs)

    def work(k):
        for _ in range(3):
            results[k] = conversions(*jobs[k])

    threads = [threading.Thread(target=work, args=(k,)) for k in range(len(jobs))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for got, want in zip(results, expected):
        for a, b in zip(got, want):
            np.testing.assert_array_equal(a, b)


def test_dask_threaded_map_blocks_gives_the_direct_bits():
    da = pytest.importorskip("dask.array")
    model = fc.Cosmology(**MODELS["flat"])
    z = catalogue(300_000)
    lazy = da.from_array(z, chunks=20_000)
    for f in (model.comoving_distance, model.hubble, model.growth_rate):
        result = lazy.map_blocks(f, dtype=np.float64).compute(scheduler="threads",
                                                             num_workers=WORKERS)
        np.testing.assert_array_equal(result, f(z))


def overlaps_another_thread(call, z):
    """Whether this thread runs Python code while another thread is inside the compiled
    entry point of call(z). A profile hook in that thread marks the entry and the return;
    this thread, woken by the entry, looks whether the return came. With no forced switch
    of the GIL, this thread runs only when the other lets the GIL go: inside the call when
    the call releases it (given enough elements to be still converting), else only after
    the return is marked."""
    entered, returned = threading.Event(), threading.Event()

    def hook(frame, event, argument):
        compiled = getattr(argument, "__module__", "") == _core.__name__
        if compiled and event in ("c_call", "c_return"):
            (entered if event == "c_call" else returned).set()

    def work():
        sys.setprofile(hook)
        try:
            call(z)
        finally:
            sys.setprofile(None)

    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e3)
    try:
        worker = threading.Thread(target=work)
        worker.start()
        entered.wait()
        inside = not returned.is_set()
        worker.join()
    finally:
        sys.setswitchinterval(interval)
    return inside


# Local calls of each compiled entry point (the table growth included), and the table
# distance, which communicates and keeps the GIL.
WITHOUT_GIL = [
    ("comoving_distance", {}), ("luminosity_distance", {"units": "Mpc"}), ("hubble", {}),
    ("growth", {"normalisation": "today"}), ("growth", {"method": "table"}),
    ("redshift_at_distance", {}), ("angular_diameter_distance_z1z2", {}),
]


@pytest.mark.parametrize("name, keywords", WITHOUT_GIL,
                         ids=[f"{n}-{'-'.join(k.values()) or 'default'}" for n, k in WITHOUT_GIL])
def test_local_calls_release_the_gil(name, keywords):
    model = fc.Cosmology(**MODELS["flat"])
    f = getattr(model, name)
    call = ((lambda z: f(z, z + 1.0, comm=SELF)) if name.endswith("z1z2")
            else (lambda z: f(z, comm=SELF, **keywords)))
    call(np.ones(10))  # fitted once, outside
    z = np.abs(catalogue(1_000_000))
    # More elements each time, so that a slow start of this thread still finds the call busy.
    for _ in range(4):
        if overlaps_another_thread(call, z):
            return
        z = np.concatenate([z, z])
    pytest.fail(f"{name} kept the GIL")


@pytest.mark.skipif(MPI.Query_thread() < MPI.THREAD_SERIALIZED,
                    reason="MPI calls from a second thread need THREAD_SERIALIZED")
def test_the_table_distance_keeps_the_gil():
    model = fc.Cosmology(**MODELS["flat"])
    call = lambda z: model.comoving_distance(z, method="table", comm=SELF)  # noqa: E731
    assert not overlaps_another_thread(call, np.abs(catalogue(4_000_000)))


def interrupted(call, z, delay):
    """Calls call(z) while a helper thread sends SIGINT to this thread after delay seconds;
    the KeyboardInterrupt and the seconds from the signal to it (None, None when the
    call ended first)."""
    sent = []

    def interrupt():
        time.sleep(delay)
        sent.append(time.perf_counter())
        signal.pthread_kill(threading.main_thread().ident, signal.SIGINT)

    helper = threading.Thread(target=interrupt)
    try:
        helper.start()
        call(z)
        helper.join()
        time.sleep(0.1)  # a signal after the call arrives here, outside it
    except KeyboardInterrupt as error:
        helper.join()
        return error, time.perf_counter() - sent[0]
    return None, None


def raised_inside(error, name):
    return any(frame.f_code.co_name == name for frame, _ in traceback.walk_tb(error.__traceback__))


@pytest.mark.skipif(threading.current_thread() is not threading.main_thread(),
                    reason="signals reach the main thread only")
@pytest.mark.parametrize("name", ["comoving_distance", "growth_rate", "hubble"])
def test_ctrl_c_stops_a_long_call_and_the_module_goes_on(name):
    if signal.getsignal(signal.SIGINT) is not signal.default_int_handler:
        pytest.skip("SIGINT has another handler here")
    model = fc.Cosmology(**MODELS["flat"])
    call = getattr(model, name)
    z = catalogue(4_000_000)
    # Tried until the signal falls inside the call, with more elements each time, so that
    # a slow machine still gets one.
    for attempt in range(4):
        error, latency = interrupted(lambda values: call(values, comm=SELF), z, 0.005)
        if error is not None and raised_inside(error, name):
            break
        z = np.concatenate([z, z])
    else:
        pytest.fail("the signal never fell inside the call")
    print(f"{name}: KeyboardInterrupt {1e3 * latency:.1f} ms after SIGINT, {z.size} elements")
    small = z[:1000]
    np.testing.assert_array_equal(call(small, comm=SELF), call(small.copy(), comm=SELF))
    assert np.isfinite(call(1.0, comm=SELF))


# Daemon threads still inside calls without the GIL when the interpreter exits: each takes
# the GIL back during finalization. Three threads per run, for a single model's slices and
# a batch's, made that abort the process (status -6, "terminate called without an active
# exception") in every run.
DAEMONS_AT_EXIT = (
    "import sys, threading, time, numpy as np, fentracosmology as fc\n"
    "z = np.linspace(0.01, 2.0, 200000)\n"
    "def single():\n"
    "    c = fc.Cosmology.flat(omega_m=0.3)\n"
    "    while True: c.comoving_distance(z)\n"
    "def batch():\n"
    "    b = fc.CosmologyBatch.flat(omega_m=np.linspace(0.2, 0.4, 2000), threads=4)\n"
    "    while True: b.distance_modulus(z[:200])\n"
    "for _ in range(3): threading.Thread(target=globals()[sys.argv[1]], daemon=True).start()\n"
    "time.sleep(0.3)\n"
)


@pytest.mark.parametrize("calls", ["single", "batch"])
def test_exit_with_daemon_threads_inside_calls(comm, calls):
    def run():
        done = subprocess.run([sys.executable, "-c", DAEMONS_AT_EXIT, calls],
                              env=process_environment(), capture_output=True, text=True,
                              timeout=120)
        return done.returncode, done.stderr
    for _ in range(2):
        status, err = on_rank_zero(comm, run)
        assert status == 0, err
