"""method="table" against the library called from C++ on the whole array: bit for bit.

The table's grid follows the range of all the data, so the reference is the same whole
array through the C++ call (the python_table_reference program), whatever the split of
the parts over the ranks here."""

import os
import subprocess
import tempfile

import numpy as np
import pytest

from conftest import MODELS, all_ranks_agree, local_part, on_rank_zero, process_environment

def run_reference(program, kind, distance_type, h_units, model, z):
    with tempfile.TemporaryDirectory() as folder:
        source, target = os.path.join(folder, "z.bin"), os.path.join(folder, "out.bin")
        np.asarray(z, dtype="<f8").tofile(source)
        arguments = [program, kind, str(distance_type), str(int(h_units)),
                     repr(model.omega_m), repr(model.omega_lambda), repr(model.h),
                     str(model.curvature_sign), source, target]
        done = subprocess.run(arguments, env=process_environment(), capture_output=True,
                              text=True, timeout=120)
        if done.returncode != 0:
            raise RuntimeError(f"reference program failed ({done.returncode}): {done.stderr}")
        return np.fromfile(target, dtype="<f8")


def reference_on_rank_zero(comm, *arguments):
    return on_rank_zero(comm, lambda: run_reference(*arguments))


REDSHIFTS = np.concatenate([[0.0, 0.5, 1.0, 2.0, 3.0], np.linspace(0.01, 6.0, 997), [np.nan, -1.0]])
UNITS = {True: "Mpc/h", False: "Mpc"}
DISTANCES = ["comoving_distance", "comoving_over_1pz", "angular_diameter_distance",
             "luminosity_distance"]


@pytest.mark.parametrize("distance_type, h_units", [(0, True), (1, True), (2, False), (3, False)])
def test_table_distances_bitwise(model, comm, table_reference, distance_type, h_units):
    ours = getattr(model, DISTANCES[distance_type])(local_part(REDSHIFTS, comm), method="table",
                                                    units=UNITS[h_units], comm=comm)
    reference = reference_on_rank_zero(comm, table_reference, "distance", distance_type, h_units,
                                       model, REDSHIFTS)
    same = np.array_equal(ours, local_part(reference, comm), equal_nan=True)
    assert all_ranks_agree(comm, same)
    assert same


def test_table_growth_bitwise(comm, table_reference):
    import fentracosmology as fc
    model = fc.Cosmology(**MODELS["flat"])
    z = REDSHIFTS[:-2]  # the package maps the invalid ones to NaN itself
    ours = model.growth(local_part(z, comm), method="table", comm=comm)
    reference = reference_on_rank_zero(comm, table_reference, "growth", 0, 1, model, z)
    same = np.array_equal(ours, local_part(reference, comm))
    assert all_ranks_agree(comm, same)
    assert same
