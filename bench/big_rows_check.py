#!/usr/bin/python3
"""Checks a FITS table that fentra-catalogue wrote from a bench/big_rows_input.py catalogue
with --positions catalogue/ra,catalogue/dec --quantities comoving --units Mpc --float32
--copy-columns /catalogue/id (the default model: Omega_m 0.27, Omega_de 0.73, h 0.71):

    big_rows_check.py OUTPUT.fits INPUT.h5 ROWS [SAMPLE]

Astropy reads the table memory-mapped, h5py the input. The rows checked are 0, 2^31 - 1,
2^31 and the last, and SAMPLE (default 1000) rows drawn at random: their id is their row
number and the input's, and comoving, x, y, z are astropy's comoving distance (LambdaCDM)
and SkyCoord's Cartesian position of the input's ra, dec and z, rounded to float32 (within
one float32 unit in the last place, plus 1e-12 of the distance for the float64 methods'
differences). Then the whole id column is read from the file's bytes in slices: every row
is in its place.
Prints one line per checked row and a summary; exit status 0 when every check holds.
"""

import os
import sys
import time

import numpy as np
import astropy.units as u
from astropy.coordinates import SkyCoord
from astropy.cosmology import LambdaCDM
from astropy.io import fits
import h5py

sys.path.insert(0, __file__.rsplit("/", 1)[0])
import big_rows_input  # noqa: E402

MODEL = LambdaCDM(H0=71.0, Om0=0.27, Ode0=0.73, Tcmb0=0.0)
COLUMNS = ("comoving", "x", "y", "z", "catalogue/id")
FORMATS = ("E", "E", "E", "E", "J")  # float32, and the id as int32 shifted by TZERO = 2^31
DOUBLE_SLACK = 1e-12  # of the distance: the tool's and astropy's float64 values may differ
SCAN_ROWS = 1 << 24


def checked_rows(rows, sample):
    named = [0, (1 << 31) - 1, 1 << 31, rows - 1]
    drawn = np.random.default_rng(2031).integers(0, rows, sample)
    return np.unique(np.array([r for r in named if 0 <= r < rows] + list(drawn), np.int64))


def input_values(path, rows):
    with h5py.File(path, "r") as f:
        group = f[big_rows_input.GROUP]
        values = {name: group[name][rows] for name in ("ra", "dec", "z", "id")}
    formula = big_rows_input.float_columns(rows)
    for name in ("ra", "dec", "z"):
        if not np.array_equal(values[name], formula[name]):
            raise SystemExit(f"input {name} differs from its formula")
    if not np.array_equal(values["id"], big_rows_input.ids(rows)):
        raise SystemExit("input id differs from the row numbers")
    return values


def reference(values):
    chi = MODEL.comoving_distance(values["z"])
    cartesian = SkyCoord(ra=values["ra"] * u.deg, dec=values["dec"] * u.deg,
                         distance=chi).cartesian
    mpc = lambda q: q.to_value(u.Mpc)  # noqa: E731
    return {"comoving": mpc(chi), "x": mpc(cartesian.x), "y": mpc(cartesian.y),
            "z": mpc(cartesian.z)}


def ulps_off(written, expected, distance):
    """How far written (float32) lies from expected (float64), in float32 units in the last
    place of expected, the float64 slack taken off first."""
    gap = np.maximum(np.abs(written.astype(np.float64) - expected) - DOUBLE_SLACK * distance, 0)
    return gap / np.spacing(np.abs(expected).astype(np.float32)).astype(np.float64)


def check_rows(table, values, rows):
    written = table[rows]  # a copy of those rows only
    expected = reference(values)
    worst = 0.0
    failed = 0
    for name in ("comoving", "x", "y", "z"):
        off = ulps_off(np.asarray(written.field(name)), expected[name], expected["comoving"])
        worst = max(worst, float(off.max()))
        failed += int(np.count_nonzero(off > 1.0))
    ids = np.asarray(written.field("catalogue/id"))
    failed += int(np.count_nonzero(ids != values["id"]) + np.count_nonzero(ids != rows))
    return written, expected, worst, failed


def scan_ids(path, data_start, row_bytes, id_offset, rows):
    """Rows whose id is not their row number, read straight from the file in slices: FITS
    stores the uint32 big-endian with its top bit flipped (TZERO = 2^31). Each slice's pages
    are dropped from the page cache once read, so the scan does not crowd a shared machine."""
    row = np.dtype([("before", "V%d" % id_offset), ("id", ">u4"),
                    ("after", "V%d" % (row_bytes - id_offset - 4))])
    misplaced = 0
    with open(path, "rb") as f:
        for first in range(0, rows, SCAN_ROWS):
            count = min(rows, first + SCAN_ROWS) - first
            offset = data_start + first * row_bytes
            data = os.pread(f.fileno(), count * row_bytes, offset)
            os.posix_fadvise(f.fileno(), offset, count * row_bytes, os.POSIX_FADV_DONTNEED)
            ids = np.frombuffer(data, row, count)["id"] ^ np.uint32(1 << 31)
            misplaced += int(np.count_nonzero(ids != np.arange(first, first + count,
                                                               dtype=np.uint32)))
    return misplaced


def main(output, input_path, rows, sample):
    with fits.open(output, mode="denywrite", memmap=True) as hdus:
        hdu = hdus[1]
        header = hdu.header
        names = tuple(hdu.columns.names)
        formats = tuple(hdu.columns.formats)
        if header["NAXIS2"] != rows or names != COLUMNS or formats != FORMATS or \
                header.get("TZERO5") != 1 << 31:
            print(f"FAIL: {header['NAXIS2']} rows, columns {names}, formats {formats}")
            return 1
        print(f"table: {rows} rows of {header['NAXIS1']} bytes, columns {names}, "
              f"formats {formats}, units {tuple(hdu.columns.units)}")
        picked = checked_rows(rows, sample)
        values = input_values(input_path, picked)
        written, expected, worst, failed = check_rows(hdu.data, values, picked)
        for r in (0, (1 << 31) - 1, 1 << 31, rows - 1):
            i = int(np.searchsorted(picked, r))
            if i >= len(picked) or picked[i] != r:
                continue
            print(f"row {r}: ra {values['ra'][i]:.6f} dec {values['dec'][i]:.6f} "
                  f"z {values['z'][i]:.6f} id {written.field('catalogue/id')[i]} | written "
                  + " ".join(f"{n} {written.field(n)[i]:.7g}" for n in COLUMNS[:4])
                  + " | astropy " + " ".join(f"{n} {expected[n][i]:.7g}" for n in COLUMNS[:4]))
        print(f"{len(picked)} rows checked against astropy: worst {worst:.2f} float32 ulp, "
              f"{failed} checks failed")
        start = time.perf_counter()
        misplaced = scan_ids(output, hdu.fileinfo()["datLoc"], header["NAXIS1"],
                             header["NAXIS1"] - 4, rows)
        print(f"id column scanned, {rows} rows in {time.perf_counter() - start:.1f} s: "
              f"{misplaced} rows out of place")
    return 0 if failed == 0 and misplaced == 0 else 1


if __name__ == "__main__":
    if len(sys.argv) not in (4, 5):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2], int(sys.argv[3]),
                  int(sys.argv[4]) if len(sys.argv) == 5 else 1000))
