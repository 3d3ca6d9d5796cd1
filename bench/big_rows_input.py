#!/usr/bin/python3
"""A small HDF5 catalogue of any number of rows, for bench/big-rows-benchmark.sh:

    big_rows_input.py OUTPUT.h5 ROWS

Group /catalogue holds ra and dec (degrees) and z (float64), ra and dec again as one
(N, 2) dataset radec, and id (uint32, the row's index). The float columns repeat with a
period of PERIOD rows, which divides the chunk: every chunk holds the same bytes, so one
chunk is compressed once and written as it is (HDF5's direct chunk write) for all of them,
and 2^31 rows of five float64 values take about 1.5 GB. The id is each row's own number (shuffled and deflated by HDF5, a few
bytes a chunk), so a row written in another row's place shows; the periodic columns make
the computed values of rows 0, 2^31 and the last differ.
"""

import sys
import zlib

import numpy as np

GROUP = "catalogue"
PERIOD = 997  # a prime: rows 0, 2^31 - 1, 2^31 and 2^31 + 999 fall on phases 0, 482, 483, 485
# float64 chunks of 798 kB (radec: half the rows) fit HDF5's default 1 MiB chunk cache
CHUNK_ROWS = 100 * PERIOD
GOLDEN = 0.6180339887498949
ROOT2 = 1.4142135623730951
ROOT3 = 1.7320508075688772
Z_LOW, Z_SPAN = 0.01, 2.99


def float_columns(rows):
    """ra, dec (degrees) and z of the given row indices: quasi-random in the phase, so no two
    phases of a period share a value, with the sky uniform and no row at a pole."""
    phase = np.asarray(rows, dtype=np.int64) % PERIOD + 0.5
    ra = 360.0 * np.modf(phase * GOLDEN)[0]
    dec = np.degrees(np.arcsin(0.98 * (2.0 * np.modf(phase * ROOT2)[0] - 1.0)))
    z = Z_LOW + Z_SPAN * np.modf(phase * ROOT3)[0]
    return {"ra": ra, "dec": dec, "z": z}


def ids(rows):
    return np.asarray(rows, dtype=np.uint32)


def write_periodic(group, name, one_chunk, rows, units):
    """A dataset of `rows` rows whose chunks all hold one_chunk (rows, or rows by k)."""
    chunk_rows = one_chunk.shape[0]
    # extendable rows, so that a catalogue smaller than one chunk (a quick run) is allowed
    dataset = group.create_dataset(name, (rows,) + one_chunk.shape[1:], dtype="<f8",
                                   maxshape=(None,) + one_chunk.shape[1:],
                                   chunks=one_chunk.shape, compression="gzip")
    dataset.attrs["units"] = units
    stored = zlib.compress(one_chunk.astype("<f8").tobytes(), 9)
    for first in range(0, rows, chunk_rows):
        dataset.id.write_direct_chunk((first,) + (0,) * (one_chunk.ndim - 1), stored)


def write(path, rows):
    import h5py

    one_chunk = float_columns(np.arange(CHUNK_ROWS))
    with h5py.File(path, "w") as f:
        group = f.create_group(GROUP)
        for name in ("ra", "dec", "z"):
            write_periodic(group, name, one_chunk[name], rows, "" if name == "z" else "deg")
        # RA and Dec as one (N, 2) dataset too, in chunks of the same bytes
        pairs = np.stack([one_chunk["ra"], one_chunk["dec"]], axis=1)[:CHUNK_ROWS // 2]
        write_periodic(group, "radec", pairs, rows, "deg")
        dataset = group.create_dataset("id", (rows,), dtype="<u4", maxshape=(None,),
                                       chunks=(CHUNK_ROWS,),
                                       shuffle=True, compression="gzip", compression_opts=1)
        for first in range(0, rows, 100 * CHUNK_ROWS):
            end = min(rows, first + 100 * CHUNK_ROWS)
            dataset[first:end] = ids(np.arange(first, end))


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    write(argv[0], int(argv[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
