"""Shared helpers of the catalogue tool's tests: running the programs under mpiexec,
writing catalogues with h5py and astropy, and the reference cosmology."""
import hashlib
import os
import shlex
import subprocess

import h5py
import numpy as np
import pytest
from astropy.io import fits

TOOL = os.environ.get("FENTRA_CATALOGUE", "fentra-catalogue")
MOCK = os.environ.get("FENTRA_MOCK_CATALOGUE", "fentra-mock-catalogue")
MPIEXEC = os.environ.get("FENTRA_MPIEXEC", "mpiexec")
MPIEXEC_FLAGS = shlex.split(os.environ.get("FENTRA_MPIEXEC_FLAGS", ""))
RUN_TIMEOUT = 120  # seconds; a hanging run fails its test instead of the whole suite
# Conversion threads enough that each rank's threads outnumber the processors at any rank
# count (the option's limit is 64): the ranks' waits for each other then sleep between
# polls instead of polling without pause.
SLEEPING_WAITS = ["--threads", str(min(64, os.cpu_count() or 1))]


class Run:
    def __init__(self, completed):
        self.status = completed.returncode
        self.stdout = completed.stdout
        self.stderr = completed.stderr

    def stderr_lines(self):
        return self.stderr.splitlines()

    # A failed assertion on a run shows what the run said.
    def __repr__(self):
        return "<Run status=%d stderr=%r>" % (self.status, self.stderr[-2000:])


def run_program(program, args, ranks=1):
    command = [MPIEXEC, "-n", str(ranks), *MPIEXEC_FLAGS, program, *[str(a) for a in args]]
    return Run(subprocess.run(command, capture_output=True, text=True, timeout=RUN_TIMEOUT))


def run_tool(args, ranks=1):
    return run_program(TOOL, args, ranks)


def write_hdf5_column(path, values, dataset="z", dtype="<f8", chunks=None, compression=None):
    with h5py.File(path, "w") as f:
        f.create_dataset(dataset, data=np.asarray(values, dtype=dtype), chunks=chunks,
                         compression=compression)


def write_fits_column(path, values, name="Z", fits_format="D", extra_columns=(), leading_tables=0):
    """A FITS file with leading_tables unrelated binary tables before the catalogue's."""
    hdus = [fits.PrimaryHDU()]
    for n in range(leading_tables):
        hdus.append(fits.BinTableHDU.from_columns(
            [fits.Column(name="OTHER", format="J", array=np.arange(3, dtype=np.int32))],
            name="T%d" % n))
    columns = [fits.Column(name=name, format=fits_format, array=np.asarray(values))]
    columns += list(extra_columns)
    hdus.append(fits.BinTableHDU.from_columns(columns))
    fits.HDUList(hdus).writeto(path)


def read_output(path):
    with h5py.File(path, "r") as f:
        datasets = {name: f[name][...] for name in f}
        units = {name: f[name].attrs["units"] for name in f}
        return datasets, units, dict(f.attrs)


def file_digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def folder_entries(folder):
    return sorted(os.listdir(folder))


# Redshifts that cover what a survey holds, with the edges the tool must keep apart.
SAMPLE_REDSHIFTS = np.concatenate([
    [0.0, 1e-6, 0.001, 0.1, 0.5, 1.0, 2.0, 3.0, 5.0, 10.0, -0.5],
    np.linspace(0.0, 3.0, 89),
])
INVALID_REDSHIFTS = np.array([np.nan, np.inf, -np.inf, -1.0, -1.5])


def growth_by_quadrature(z, omega_m, omega_lambda, points=400001):
    """D(a) = 2.5 Omega_m E(a) int_0^a da' / (a' E(a'))^3 by the trapezoid rule on a fine
    grid in u = sqrt(a'), where the integrand is smooth down to 0."""
    omega_k = 1.0 - omega_m - omega_lambda
    def e_of(a):
        return np.sqrt(omega_m / a**3 + omega_k / a**2 + omega_lambda)
    out = []
    for zz in np.atleast_1d(z):
        a = 1.0 / (1.0 + zz)
        u = np.linspace(0.0, np.sqrt(a), points)[1:]
        ap = u * u
        integrand = 2.0 * u / (ap * e_of(ap)) ** 3  # da' = 2u du
        # Near u = 0 the integrand goes like 2 u^4 / omega_m^1.5, so the first interval
        # adds a negligible amount; the trapezoid from the first point on suffices.
        integral = np.trapz(integrand, u) + 0.5 * u[0] * integrand[0]
        out.append(2.5 * omega_m * e_of(a) * integral)
    return np.array(out)


@pytest.fixture
def folder(tmp_path):
    return tmp_path
