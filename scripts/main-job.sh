#!/usr/bin/env bash
# The main job: installs the dependencies, builds against MPICH, writes a mock light-cone
# catalogue of 10^7 redshifts and runs fentra-catalogue on it on 4 ranks, then shows the
# summary and a few rows of the output beside their redshifts.
#   scripts/main-job.sh [ROWS]        (default 10000000; files go to build/mpich/main-job)
set -euo pipefail
cd "$(dirname "$0")/.."

rows=${1:-10000000}
scripts/install-deps.sh
scripts/build.sh mpich
bin=build/mpich
work=$bin/main-job
mkdir -p "$work"

mpiexec.mpich -n 4 "$bin/mock_catalogue/fentra-mock-catalogue" "$work/lightcone.h5" \
  --rows "$rows" --seed 1 --overwrite
echo "mock catalogue: $work/lightcone.h5 ($rows rows, dataset /lightcone/z)"
mpiexec.mpich -n 4 "$bin/catalogue/fentra-catalogue" "$work/lightcone.h5" "$work/distances.h5" \
  --column /lightcone/z --overwrite
echo "output: $work/distances.h5"
echo

# A few rows beside their redshifts, read back with h5py; the first invalid row shows how
# such rows come out.
/usr/bin/python3 - "$work/lightcone.h5" "$work/distances.h5" <<'PY'
import sys
import h5py
import numpy as np

with h5py.File(sys.argv[1], "r") as cat, h5py.File(sys.argv[2], "r") as out:
    z = cat["/lightcone/z"]
    names = [n for n in ("comoving", "angular_diameter", "luminosity", "growth") if n in out]
    invalid = np.flatnonzero(~(np.isfinite(z[:1000000]) & (z[:1000000] > -1.0)))
    rows = list(range(min(6, len(z)))) + [int(r) for r in invalid[:1]]
    a = out.attrs
    print("Omega_m %g, Omega_Lambda %g, h %g, method %s, c = %.10g km/s" % (
        a["omega_m"], a["omega_lambda"], a["h"], a["method"], a["speed_of_light"]))
    print("%10s %10s" % ("row", "z") + "".join(" %17s" % n for n in names))
    print("%10s %10s" % ("", "") + "".join(" %17s" % ("[" + out[n].attrs["units"] + "]") for n in names))
    for r in rows:
        print("%10d %10.5f" % (r, z[r]) + "".join(" %17.5f" % out[n][r] for n in names))
PY
