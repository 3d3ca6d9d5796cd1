#!/usr/bin/python3
"""Checks a FITS table or HDF5 file that fentra-catalogue wrote from a
bench/big_rows_input.py catalogue with --positions /catalogue/ra,/catalogue/dec --quantities
comoving --units Mpc --float32 --copy-columns /catalogue/id (the default model: Omega_m
0.27, Omega_de 0.73, h 0.71), or with --positions /catalogue/radec --positions-as-vector
position:

    big_rows_check.py OUTPUT.fits|OUTPUT.h5 INPUT.h5 ROWS [SAMPLE]

Astropy reads a FITS table memory-mapped, h5py an HDF5 output and the input. The rows checked are 0, 2^31 - 1,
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
# The two forms of the output: the positions as x, y, z, or as one (N, 3) column (written
# with --positions-as-vector position). Each column: its name, FITS TFORM and HDF5 row shape
# and type. FITS stores the uint32 id as int32 shifted by TZERO = 2^31.
LAYOUTS = {
    "columns": (("comoving", "E", (), "<f4"), ("x", "E", (), "<f4"), ("y", "E", (), "<f4"),
                ("z", "E", (), "<f4"), ("catalogue/id", "J", (), "<u4")),
    "vector": (("comoving", "E", (), "<f4"), ("position", "3E", (3,), "<f4"),
               ("catalogue/id", "J", (), "<u4")),
}
CHECKED = ("comoving", "x", "y", "z")
DOUBLE_SLACK = 1e-12  # of the distance: the tool's and astropy's float64 values may differ
SCAN_ROWS = 1 << 24


def checked_rows(rows, sample):
    named = [0, (1 << 31) - 1, 1 << 31, rows - 1]
    drawn = np.random.default_rng(2031).integers(0, rows, sample)
    return np.unique(np.array([r for r in named if 0 <= r < rows] + list(drawn), np.int64))


def input_values(path, rows):
    with h5py.File(path, "r") as f:
        group = f[big_rows_input.GROUP]
        values = {name: group[name][rows] for name in ("ra", "dec", "z", "id", "radec")}
    if not np.array_equal(values.pop("radec"), np.stack([values["ra"], values["dec"]], axis=1)):
        raise SystemExit("input radec differs from ra and dec")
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


def check_rows(written, values, rows):
    expected = reference(values)
    worst = 0.0
    failed = 0
    for name in CHECKED:
        off = ulps_off(written[name], expected[name], expected["comoving"])
        worst = max(worst, float(off.max()))
        failed += int(np.count_nonzero(off > 1.0))
    ids = written["catalogue/id"]
    failed += int(np.count_nonzero(ids != values["id"]) + np.count_nonzero(ids != rows))
    return expected, worst, failed


def scan_ids(path, start, stride, word, rows):
    """Rows whose id is not their row number, read straight from the file in slices, the id a
    uint32 at byte `start` of each `stride` (word: its dtype and the bits to flip). Each
    slice's pages are dropped from the page cache once read, so the scan does not crowd a
    shared machine (a memory map of the whole file is read several times over)."""
    dtype, flip = word
    row = np.dtype({"names": ["id"], "formats": [dtype], "offsets": [0], "itemsize": stride})
    misplaced = 0
    with open(path, "rb") as f:
        for first in range(0, rows, SCAN_ROWS):
            count = min(rows, first + SCAN_ROWS) - first
            offset = start + first * stride
            data = os.pread(f.fileno(), count * stride, offset)
            os.posix_fadvise(f.fileno(), offset, count * stride, os.POSIX_FADV_DONTNEED)
            ids = np.frombuffer(data, row, count)["id"] ^ np.uint32(flip)
            misplaced += int(np.count_nonzero(ids != np.arange(first, first + count,
                                                               dtype=np.uint32)))
    return misplaced


def layout_of(names):
    for name, columns in LAYOUTS.items():
        if tuple(c[0] for c in columns) == tuple(names):
            return name
    return None


def split_position(written):
    """The columns checked, the (N, 3) position split into x, y, z."""
    if "position" in written:
        position = written.pop("position")
        written.update(x=position[:, 0], y=position[:, 1], z=position[:, 2])
    return written


class FitsTable:
    """The FITS output, memory-mapped by astropy."""

    def __init__(self, path, rows):
        self.path = path
        self.hdus = fits.open(path, mode="denywrite", memmap=True)
        self.hdu = self.hdus[1]
        header = self.hdu.header
        self.names = tuple(self.hdu.columns.names)
        formats = tuple(self.hdu.columns.formats)
        self.layout = layout_of(self.names)
        self.description = (
            f"FITS: {header['NAXIS2']} rows of {header['NAXIS1']} bytes, columns {self.names}, "
            f"formats {formats}, units {tuple(self.hdu.columns.units)}")
        self.ok = (self.layout is not None and header["NAXIS2"] == rows
                   and formats == tuple(c[1] for c in LAYOUTS[self.layout])
                   and header.get(f"TZERO{len(self.names)}") == 1 << 31)

    def rows(self, picked):
        written = self.hdu.data[picked]  # a copy of those rows only
        return split_position({name: np.asarray(written.field(name)) for name in self.names})

    def misplaced_ids(self, rows):
        # The id is the last field of each row, big-endian with its top bit flipped (TZERO).
        row_bytes = self.hdu.header["NAXIS1"]
        return scan_ids(self.path, self.hdu.fileinfo()["datLoc"] + row_bytes - 4, row_bytes,
                        (">u4", 1 << 31), rows)

    def close(self):
        self.hdus.close()


class Hdf5Table:
    """The HDF5 output, read by h5py."""

    def __init__(self, path, rows):
        self.path = path
        self.file = h5py.File(path, "r")
        self.names = tuple(n for n in ("comoving", "x", "y", "z", "position", "catalogue/id")
                           if n in self.file)
        self.layout = layout_of(self.names)
        found = [self.file[n] for n in self.names]
        self.description = "HDF5: " + ", ".join(
            f"{n} {d.shape} {d.dtype} units '{d.attrs.get('units', '')}'"
            for n, d in zip(self.names, found))
        self.ok = self.layout is not None and all(
            d.shape == (rows,) + c[2] and d.dtype == c[3]
            for d, c in zip(found, LAYOUTS[self.layout]))

    def rows(self, picked):
        return split_position({name: self.file[name][picked] for name in self.names})

    def misplaced_ids(self, rows):
        ids = self.file["catalogue/id"]
        if ids.id.get_offset() is None:  # chunked: no single place in the file
            return sum(int(np.count_nonzero(ids[a:min(rows, a + SCAN_ROWS)] !=
                                            np.arange(a, min(rows, a + SCAN_ROWS))))
                       for a in range(0, rows, SCAN_ROWS))
        return scan_ids(self.path, ids.id.get_offset(), 4, ("<u4", 0), rows)

    def close(self):
        self.file.close()


def main(output, input_path, rows, sample):
    table = (FitsTable if output.endswith(".fits") else Hdf5Table)(output, rows)
    try:
        print(table.description)
        if not table.ok:
            print("FAIL: not the rows, columns and types asked for")
            return 1
        picked = checked_rows(rows, sample)
        values = input_values(input_path, picked)
        written = table.rows(picked)
        expected, worst, failed = check_rows(written, values, picked)
        for r in (0, (1 << 31) - 1, 1 << 31, rows - 1):
            i = int(np.searchsorted(picked, r))
            if i >= len(picked) or picked[i] != r:
                continue
            print(f"row {r}: ra {values['ra'][i]:.6f} dec {values['dec'][i]:.6f} "
                  f"z {values['z'][i]:.6f} id {written['catalogue/id'][i]} | written "
                  + " ".join(f"{n} {written[n][i]:.7g}" for n in CHECKED)
                  + " | astropy " + " ".join(f"{n} {expected[n][i]:.7g}" for n in CHECKED))
        print(f"{len(picked)} rows checked against astropy: worst {worst:.2f} float32 ulp, "
              f"{failed} checks failed")
        start = time.perf_counter()
        misplaced = table.misplaced_ids(rows)
        print(f"id column scanned, {rows} rows in {time.perf_counter() - start:.1f} s: "
              f"{misplaced} rows out of place")
    finally:
        table.close()
    return 0 if failed == 0 and misplaced == 0 else 1


if __name__ == "__main__":
    if len(sys.argv) not in (4, 5):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2], int(sys.argv[3]),
                  int(sys.argv[4]) if len(sys.argv) == 5 else 1000))
