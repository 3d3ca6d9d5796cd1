"""Loading the package: it picks Open MPI's one-sided component when it starts MPI itself,
and refuses to load, with the remedy, when MPI was started without one that works."""

import subprocess
import sys

from conftest import on_rank_zero, process_environment

PYTHON = sys.executable


def run(code, drop=()):
    done = subprocess.run([PYTHON, "-c", code], env=process_environment(drop),
                          capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout, done.stderr


def test_import_first_works_without_settings(comm):
    code = ("import numpy, fentracosmology as fc\n"
            "print(repr(fc.Cosmology().comoving_distance(numpy.array([0.5, 1.0]), method='table')[1]))")
    status, out, err = on_rank_zero(comm, lambda: run(code, drop=("OMPI_MCA_osc",)))
    assert status == 0, err
    assert abs(float(out) - 2357.0) < 0.06  # the library's reference value for its defaults


def test_mpi_started_without_windows_is_refused(comm):
    code = "from mpi4py import MPI\nimport fentracosmology\n"
    status, _, err = on_rank_zero(comm, lambda: run(code, drop=("OMPI_MCA_osc",)))
    assert status != 0
    assert "ImportError" in err and "OMPI_MCA_osc=ucx" in err
