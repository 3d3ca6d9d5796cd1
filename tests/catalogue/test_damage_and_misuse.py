"""The tool against what it must refuse or survive: outputs that are no regular file,
damaged HDF5 files (refused the same way at every rank count, never hanging), names that
would clash in the output, options that would be ignored, non-ASCII paths in FITS headers,
blueshifted rows placed on the sky, and a signal to one rank."""
import os
import signal
import socket
import struct
import subprocess
import time

import h5py
import numpy as np
import pytest
from astropy.io import fits
from astropy.table import Table

from conftest import (MPIEXEC, MPIEXEC_FLAGS, SLEEPING_WAITS, TOOL, folder_entries, read_output,
                      run_tool, write_fits_column, write_hdf5_column)

PREFIX = "fentra-catalogue: "
HANG_TIMEOUT = 60  # seconds; a run that hangs is killed with all its ranks


def run_bounded(args, ranks, folder):
    """(status, stderr) of a run, or a failed test when it does not end in time; the whole
    process group goes either way."""
    command = [MPIEXEC, "-n", str(ranks), *MPIEXEC_FLAGS, TOOL, *[str(a) for a in args]]
    job = subprocess.Popen(command, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           text=True, start_new_session=True)
    try:
        _, stderr = job.communicate(timeout=HANG_TIMEOUT)
    except subprocess.TimeoutExpired:
        os.killpg(job.pid, signal.SIGKILL)
        job.communicate()
        pytest.fail("%d ranks: no end within %d s" % (ranks, HANG_TIMEOUT))
    return job.returncode, stderr


def one_line(stderr):
    lines = stderr.splitlines()
    assert len(lines) == 1 and lines[0].startswith(PREFIX), stderr
    return lines[0][len(PREFIX):]


# ---- OUTPUT that names a device, FIFO or socket

def special_output(folder, kind):
    if kind == "null device":
        return "/dev/null"
    path = folder / kind.replace(" ", "_")
    if kind == "private device":
        os.mknod(path, 0o666 | 0o020000, os.makedev(1, 3))  # the null device's numbers
    elif kind == "fifo":
        os.mkfifo(path)
    else:
        listening = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listening.bind(str(path))
        listening.close()
    return str(path)


@pytest.mark.parametrize("ranks", [1, 3])
@pytest.mark.parametrize("kind", ["null device", "private device", "fifo", "socket"])
@pytest.mark.parametrize("overwrite", [False, True])
def test_output_that_is_no_regular_file_is_refused_before_the_input_is_read(folder, kind,
                                                                           overwrite, ranks):
    try:
        output = special_output(folder, kind)
    except PermissionError:
        pytest.skip("no device files here")
    before = os.stat(output)
    # The input is missing: only a check made before reading it names the output.
    run = run_tool([folder / "missing.h5", output] + (["--overwrite"] if overwrite else []),
                   ranks)
    assert run.status == 1, run
    assert one_line(run.stderr) == "OUTPUT %s is not a regular file" % output
    after = os.stat(output)
    assert (after.st_mode, after.st_ino, after.st_rdev) == (before.st_mode, before.st_ino,
                                                           before.st_rdev)
    assert not any(".partial-" in name for name in os.listdir(os.path.dirname(output)))


# ---- damaged HDF5 files

def superblock_flipped(path):
    """A gzip-compressed column with one bit of the superblock's free-space address set:
    through MPI-IO, rank 0 fails the open while the others wait in it."""
    with h5py.File(path, "w") as f:
        f.create_dataset("z", data=np.linspace(0.0, 2.0, 100), chunks=(16,), compression="gzip")
    data = bytearray(open(path, "rb").read())
    assert data[8] == 0 and data[32:40] == b"\xff" * 8  # version 0, no free-space address
    data[33] ^= 0x10
    open(path, "wb").write(bytes(data))


def compact_shortened(path):
    """Good redshifts and RA beside a compact Dec column whose stored size says 8 bytes for
    its 48 rows: HDF5 reads its rows past the end of that buffer."""
    rows = 48
    dec = np.linspace(-60.0, 60.0, rows).astype("<f4")
    with h5py.File(path, "w") as f:
        f["z"] = np.linspace(0.1, 2.0, rows)
        f["ra"] = np.linspace(1.0, 300.0, rows)
        creation = h5py.h5p.create(h5py.h5p.DATASET_CREATE)
        creation.set_layout(h5py.h5d.COMPACT)
        d = h5py.h5d.create(f.id, b"dec", h5py.h5t.IEEE_F32LE, h5py.h5s.create_simple((rows,)),
                            dcpl=creation)
        d.write(h5py.h5s.ALL, h5py.h5s.ALL, dec)
    data = bytearray(open(path, "rb").read())
    at = data.find(dec.tobytes())
    assert at > 0 and struct.unpack("<H", data[at - 2:at]) == (4 * rows,)
    data[at - 2:at] = struct.pack("<H", 8)
    open(path, "wb").write(bytes(data))


DAMAGED = [
    (superblock_flipped, ["out.h5"], "cannot open in.h5 as HDF5"),
    (superblock_flipped, ["out.fits", "--quantities", "comoving"], "cannot open in.h5 as HDF5"),
    (compact_shortened, ["out.h5", "--positions", "ra,dec"],
     "in.h5:dec holds fewer bytes than its rows take (a damaged file)"),
    (compact_shortened, ["out.h5", "--copy-columns", "ra,dec"],
     "cannot copy dec from in.h5: dec holds fewer bytes than its rows take (a damaged file)"),
    (compact_shortened, ["out.h5", "--from-positions", "ra,z,dec"],
     "in.h5:dec holds fewer bytes than its rows take (a damaged file)"),
    # FITS output carries every root column: the damaged one fails the run, not skipped.
    (compact_shortened, ["out.fits"],
     "cannot copy dec from in.h5: dec holds fewer bytes than its rows take (a damaged file)"),
]


@pytest.mark.parametrize("damage,args,text", DAMAGED)
def test_damaged_hdf5_fails_with_the_same_line_at_every_rank_count(folder, damage, args, text):
    damage(folder / "in.h5")
    for ranks in (1, 3, 4):
        status, stderr = run_bounded(["in.h5", *args, "--quiet"], ranks, folder)
        assert status == 1, (ranks, stderr)
        assert one_line(stderr) == text, ranks
        assert folder_entries(folder) == ["in.h5"]


def damaged_fits(path, damage):
    write_fits_column(path, [0.1, 0.2, 0.3], name="Z", extra_columns=[
        fits.Column(name="ID", format="K", array=np.arange(3))])
    data = bytearray(open(path, "rb").read())
    if damage == "END card":  # the primary header's END card, not blank after END
        at = data.index(b"END" + b" " * 77)
        data[at + 9] = ord("0")
    elif damage == "value":  # "BITPIX  =  8 . array data type": junk after the value
        at = data.index(b"BITPIX  =")
        assert data[at + 31] == ord("/")
        data[at + 31] = ord(".")
    elif damage == "logical":  # "SIMPLE  =  Tv/ conforms...": no logical, no number
        assert data[29:31] == b"T "
        data[30] = ord("v")
    elif damage == "keyword":  # "TTYPE2( = 'ID'": the second column has no name
        at = data.index(b"TTYPE2  =")
        data[at + 6] = ord("(")
    else:  # a byte outside ASCII in the comment of the first card
        data[58] = 0xc7
    open(path, "wb").write(bytes(data))


@pytest.mark.parametrize("ranks", [1, 3])
@pytest.mark.parametrize("damage,astropy_refuses,header", [
    ("END card", True, 0), ("value", True, 0), ("logical", True, 0), ("keyword", True, 1),
    ("non-ASCII byte", False, 0)])
def test_damaged_fits_header_is_refused(folder, damage, astropy_refuses, header, ranks):
    damaged_fits(folder / "in.fits", damage)
    if astropy_refuses:
        with pytest.raises(Exception):
            Table.read(folder / "in.fits", hdu=1)
    run = run_tool([folder / "in.fits", folder / "out.h5"], ranks)
    assert run.status == 1, run
    assert one_line(run.stderr) == ("header %d of %s is not well-formed ASCII up to a blank END "
                                    "card (a damaged file)" % (header, folder / "in.fits"))
    assert folder_entries(folder) == ["in.fits"]


def two_columns_with_damaged_chunks(path):
    """Compressed RA whose last chunk and Dec whose first chunk do not inflate: at 3 ranks
    rank 0 fails on Dec only and rank 2 on RA."""
    rows = 48
    with h5py.File(path, "w") as f:
        for name in ("z", "ra", "dec"):
            f.create_dataset(name, data=np.linspace(1.0, 50.0, rows), chunks=(16,),
                             compression="gzip")
        places = [f["ra"].id.get_chunk_info_by_coord((32,)).byte_offset,
                  f["dec"].id.get_chunk_info_by_coord((0,)).byte_offset]
    data = bytearray(open(path, "rb").read())
    for at in places:
        data[at:at + 2] = b"\x00\x00"  # no zlib header
    open(path, "wb").write(bytes(data))


@pytest.mark.parametrize("ranks", [1, 3])
def test_damaged_data_names_the_same_column_at_every_rank_count(folder, ranks):
    two_columns_with_damaged_chunks(folder / "in.h5")
    status, stderr = run_bounded(["in.h5", "out.h5", "--positions", "ra,dec", "--quiet"], ranks,
                                 folder)
    assert status == 1, stderr
    line = one_line(stderr)
    assert line.startswith("cannot read rows ") and line.endswith(" of in.h5:ra"), line
    assert folder_entries(folder) == ["in.h5"]


# ---- names

FITS_CATALOGUE_COLUMNS = [fits.Column(name="ID", format="K", array=np.arange(4)),
                          fits.Column(name="A", format="D", array=np.ones(4)),
                          fits.Column(name="A/B", format="D", array=np.ones(4))]


@pytest.mark.parametrize("output", ["out.fits", "out.h5"])
def test_copy_columns_naming_one_fits_column_twice_is_a_usage_error(folder, output):
    write_fits_column(folder / "in.fits", [0.1, 0.2, 0.3, 0.4], name="Z",
                      extra_columns=FITS_CATALOGUE_COLUMNS)
    run = run_tool([folder / "in.fits", folder / output, "--copy-columns", "ID,id"], 2)
    assert run.status == 2, run
    assert one_line(run.stderr) == ("--copy-columns: 'ID' and 'id' name one column of a FITS "
                                    "table; see --help")
    assert folder_entries(folder) == ["in.fits"]


def test_hdf5_names_differing_in_case_go_to_hdf5_but_not_to_fits(folder):
    with h5py.File(folder / "in.h5", "w") as f:
        f["z"] = [0.1, 0.2]
        f["Mass"] = [1, 2]
        f["mass"] = [3, 4]
    run = run_tool([folder / "in.h5", folder / "out.h5", "--copy-columns", "Mass,mass", "--quiet"])
    assert run.status == 0, run
    out, _, _ = read_output(folder / "out.h5")
    assert list(out["Mass"]) == [1, 2] and list(out["mass"]) == [3, 4]
    run = run_tool([folder / "in.h5", folder / "out.fits", "--copy-columns", "Mass,mass"])
    assert run.status == 2 and "'Mass' and 'mass' name one column" in run.stderr, run
    # Carried by default, the first of them goes.
    run = run_tool([folder / "in.h5", folder / "all.fits", "--quiet"])
    assert run.status == 0, run
    assert Table.read(folder / "all.fits")["Mass"].tolist() == [1, 2]


def test_a_failed_write_names_the_output_not_its_temporary_file(folder):
    # Once dataset A exists, A/B cannot be made (A is no group).
    write_fits_column(folder / "in.fits", [0.1, 0.2, 0.3, 0.4], name="Z",
                      extra_columns=FITS_CATALOGUE_COLUMNS)
    run = run_tool([folder / "in.fits", folder / "out.h5", "--copy-columns", "A,A/B"], 3)
    assert run.status == 1, run
    line = one_line(run.stderr)
    assert line == "cannot create dataset A/B in %s" % (folder / "out.h5")
    assert folder_entries(folder) == ["in.fits"]


# ---- options that would be ignored

IGNORED = [
    (["--observer", "1,2,3"], "--observer is used only with --positions or --from-positions"),
    (["--from-positions", "x,y,z", "--column", "z"],
     "--column: --from-positions computes the redshifts; give one"),
    (["--hdu", "1"], "--hdu: in.h5 is an HDF5 file, not a FITS file"),
]
COMPRESSED = ["out.fits.gz", "out.h5.gz", "out.fits.fz", "out.h5.bz2", "OUT.ZIP", "out.xz"]


@pytest.mark.parametrize("args,text", IGNORED + [
    ([name], "OUTPUT '%s': compressed output is not written; name an .h5 or .fits file and "
     "compress it afterwards" % name) for name in COMPRESSED])
def test_options_that_would_be_ignored_are_usage_errors(folder, args, text):
    write_hdf5_column(folder / "in.h5", [0.1, 0.2])
    output = args[0] if not args[0].startswith("--") else "out.h5"
    options = args[1:] if not args[0].startswith("--") else args
    os.chdir(folder)
    run = run_tool(["in.h5", output, *options], 3)
    assert run.status == 2, run
    assert one_line(run.stderr) == text + "; see --help"
    assert folder_entries(folder) == ["in.h5"]


# ---- FITS headers of non-ASCII paths

def test_fits_header_stays_ascii_for_a_non_ascii_path(folder):
    name = "cat\u00e9 \\ \u4e2d.h5"
    write_hdf5_column(folder / name, [0.5, 1.0])
    run = run_tool([folder / name, folder / "out.fits", "--quiet"])
    assert run.status == 0, run
    raw = open(folder / "out.fits", "rb").read()
    header = raw[:raw.index(b"END" + b" " * 77) + 80]
    assert all(0x20 <= byte <= 0x7e for byte in header)
    recorded = fits.getheader(folder / "out.fits", 1)["INPUT_FILE"]
    # \xHH stands for a byte, \\ for a backslash.
    decoded = recorded.encode("ascii").decode("unicode_escape").encode("latin-1").decode("utf-8")
    assert decoded == str((folder / name).resolve())


# ---- blueshifted rows

@pytest.mark.parametrize("ranks", [1, 3])
def test_blueshifted_rows_keep_their_direction(folder, ranks):
    z = np.array([-0.001, 0.001, -0.01, 0.5])
    ra = np.array([10.0, 10.0, 250.0, 250.0])
    dec = np.array([20.0, 20.0, -35.0, -35.0])
    with h5py.File(folder / "in.h5", "w") as f:
        f["z"], f["ra"], f["dec"] = z, ra, dec
    run = run_tool([folder / "in.h5", folder / "out.h5", "--positions", "ra,dec",
                    "--quantities", "comoving", "--quiet"], ranks)
    assert run.status == 0, run
    out, _, _ = read_output(folder / "out.h5")
    chi = out["comoving"]
    assert chi[0] < 0 < chi[1] and chi[2] < 0 < chi[3]
    position = np.stack([out["x"], out["y"], out["z"]], axis=1)
    distance = np.linalg.norm(position, axis=1)
    np.testing.assert_allclose(distance, np.abs(chi), rtol=1e-14)
    seen_ra = np.degrees(np.arctan2(position[:, 1], position[:, 0])) % 360.0
    seen_dec = np.degrees(np.arcsin(position[:, 2] / distance))
    np.testing.assert_allclose(seen_ra, ra, atol=1e-9)
    np.testing.assert_allclose(seen_dec, dec, atol=1e-9)


# ---- a signal to one rank

def rank_processes(marker):
    """Process ids of the ranks whose command line holds marker (not their watchers, whose
    parent is a rank, nor a launcher's own)."""
    def parent_and_name(pid):
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        with open("/proc/%d/comm" % pid) as f:
            return int(fields[1]), f.read().strip()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        pid = int(entry)
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                if marker.encode() not in f.read():
                    continue
            parent, name = parent_and_name(pid)
            if name.startswith("fentra-catalog") and \
                    not parent_and_name(parent)[1].startswith("fentra-catalog"):
                found.append(pid)
        except (OSError, IndexError, ValueError):
            continue  # gone meanwhile
    return found


# The last case with the other ranks' waits asleep when the interrupted one goes.
@pytest.mark.parametrize("attempt,waits", [(1, []), (2, []), (3, []), (2, SLEEPING_WAITS)])
def test_interrupt_of_one_rank_ends_the_run_without_a_crash(folder, attempt, waits):
    with h5py.File(folder / "in.h5", "w") as f:
        f["z"] = np.linspace(0.0, 2.0, 2000000)
    output = folder / "out.h5"
    # One-row blocks: a run far longer than the interrupt takes to arrive.
    command = [MPIEXEC, "-n", "3", *MPIEXEC_FLAGS, TOOL, str(folder / "in.h5"), str(output),
               "--block-rows", "1", "--quiet", *waits]
    job = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                           start_new_session=True)
    try:
        deadline = time.monotonic() + 60
        ranks = []
        while len(ranks) < 3 or not any(".partial-" in n for n in os.listdir(folder)):
            assert job.poll() is None, job.communicate()[0]
            assert time.monotonic() < deadline
            time.sleep(0.02)
            ranks = rank_processes(str(output))
        os.kill(ranks[attempt % len(ranks)], signal.SIGINT)
        said, _ = job.communicate(timeout=60)
    finally:
        if job.poll() is None:
            os.killpg(job.pid, signal.SIGKILL)
            job.wait()
    assert job.returncode not in (0, 11, 139), said
    assert "Segmentation fault" not in said and "signal 11" not in said, said
    deadline = time.monotonic() + 10
    while folder_entries(folder) != ["in.h5"] and time.monotonic() < deadline:
        time.sleep(0.05)
    assert folder_entries(folder) == ["in.h5"]
