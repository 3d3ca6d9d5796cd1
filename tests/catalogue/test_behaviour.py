"""What the tool promises beyond the numbers: exit statuses and the single message line,
nothing left behind after a failure, the input untouched, the same bits whatever the rank
count or block size, empty columns, the output's attributes, and the mock catalogue."""
import os

import h5py
import numpy as np
import pytest
from astropy.io import fits

from conftest import (INVALID_REDSHIFTS, MOCK, SAMPLE_REDSHIFTS, file_digest, folder_entries,
                      read_output, run_program, run_tool, write_fits_column, write_hdf5_column)

PREFIX = "fentra-catalogue: "


def make_inputs(folder):
    """Every kind of input the error cases need."""
    write_hdf5_column(folder / "in.h5", SAMPLE_REDSHIFTS, "/lightcone/z")
    with h5py.File(folder / "in.h5", "a") as f:
        f.create_dataset("ints", data=np.arange(10, dtype=np.int64))
        f.create_dataset("grid", data=np.zeros((4, 3)))
        f.create_dataset("scalar", data=1.0)
        f.create_dataset("half", data=np.zeros(4, dtype=np.float16))
        f.create_dataset("names", data=np.array([b"a", b"b"]))
        f.create_group("empty_group")
    write_fits_column(folder / "in.fits", SAMPLE_REDSHIFTS, name="Z", extra_columns=[
        fits.Column(name="ID", format="K", array=np.arange(len(SAMPLE_REDSHIFTS))),
        fits.Column(name="NAME", format="4A", array=np.array(["ab"] * len(SAMPLE_REDSHIFTS))),
        fits.Column(name="VEC", format="3D", array=np.zeros((len(SAMPLE_REDSHIFTS), 3)))])
    with open(folder / "notes.txt", "w") as f:
        f.write("not a catalogue\n")
    os.mkfifo(folder / "fifo")  # opening it for reading would wait for a writer
    os.symlink("nowhere.h5", folder / "dangling.h5")
    write_damaged_inputs(folder)


def write_damaged_inputs(folder):
    """Files whose headers say something else than their bytes hold."""
    # The superblock's base address (bytes 24 to 31 of a version 0 superblock) moved by
    # one byte: HDF5 takes the superblock's own place instead and shortens the file's end
    # by as much, so the last row lies past it.
    for name, chunks in (("base.h5", None), ("chunked_base.h5", (16,))):
        write_hdf5_column(folder / name, SAMPLE_REDSHIFTS, chunks=chunks)
        data = bytearray(open(folder / name, "rb").read())
        assert data[8] == 0  # superblock version 0
        data[24] ^= 0x01
        open(folder / name, "wb").write(bytes(data))
    # NAXIS2 of 200 rows made 9, "9 200" (which cfitsio reads as 9) or 2000.
    write_fits_column(folder / "rows.fits", np.linspace(0.0, 2.0, 200), name="z")
    original = open(folder / "rows.fits", "rb").read()
    card = b"NAXIS2  =                  200"
    assert original.count(card) == 1
    for name, value in (("short.fits", b"9"), ("long.fits", b"2000"), ("spaced.fits", b"9 200")):
        open(folder / name, "wb").write(original.replace(card, b"NAXIS2  = " + value.rjust(20)))


# (arguments after INPUT OUTPUT or replacing them, status, what the line must contain)
USAGE_ERRORS = [
    (["in.h5", "out.h5", "--bogus"], "unknown option --bogus"),
    (["in.h5", "out.h5", "-x"], "unknown option -x"),
    (["in.h5", "out.h5", "--quantities", "comoving,redshift"], "unknown quantity 'redshift'"),
    (["in.h5", "out.h5", "--quantities", "growth,growth"], "listed twice"),
    (["in.h5", "out.h5", "--quantities", ""], "unknown quantity ''"),
    (["in.h5", "out.h5", "--omega-m", "abc"], "--omega-m: not a finite number: 'abc'"),
    (["in.h5", "out.h5", "--omega-lambda", "0.7x"], "--omega-lambda"),
    (["in.h5", "out.h5", "--h", "nan"], "--h"),
    (["in.h5", "out.h5", "--h", "-0.7"], "--h: must be positive"),
    (["in.h5", "out.h5", "--block-rows", "0"], "--block-rows"),
    (["in.h5", "out.h5", "--block-rows", "3000000000"], "--block-rows"),
    (["in.h5", "out.h5", "--hdu", "one"], "--hdu"),
    (["in.h5", "out.h5", "--units", "kpc"], "--units: expected Mpc|Mpc/h, not 'kpc'"),
    (["in.h5", "out.h5", "--method", "fast"], "--method"),
    (["in.h5", "out.h5", "--curvature", "saddle"], "--curvature"),
    (["in.h5", "out.h5", "--growth-normalisation", "z0"], "--growth-normalisation"),
    (["in.h5", "out.h5", "--method", "table", "--quantities", "growth_rate"],
     "growth_rate has no table form"),
    (["in.h5", "out.h5", "--column"], "--column needs a value"),
    (["in.h5", "out.h5", "--quiet=yes"], "--quiet takes no value"),
    (["in.h5"], "expected INPUT and OUTPUT, got 1"),
    (["in.h5", "out.h5", "extra.h5"], "expected INPUT and OUTPUT, got 3"),
    (["in.h5", ""], "OUTPUT '' names no file"),
    (["in.h5", "sub/"], "OUTPUT 'sub/' names no file"),
    (["in.h5", "sub/.."], "OUTPUT 'sub/..' names no file"),
    (["", "out.h5"], "INPUT is an empty name"),
    # Models the library computes nothing for, refused as the model is made, before INPUT
    # is read (in.h5 has no dataset z): the line names the parameter.
    (["in.h5", "out.h5", "--omega-m", "-1"],
     "invalid model: omega_m = -1: must be finite and in [0.001, 10]"),
    (["in.h5", "out.h5", "--omega-m", "0", "--omega-lambda", "0"],
     "invalid model: omega_m = 0: must be finite and in [0.001, 10]"),
    # Omega_m 0.3, Omega_Lambda 3 bounces at a = 0.8012 (z = 0.2482): no big bang.
    (["in.h5", "out.h5", "--omega-m", "0.3", "--omega-lambda", "3", "--method", "table",
      "--quantities", "comoving"], "invalid model: omega_de = 3: gives no big bang: the model "
     "bounces at a = 0.80115"),
    (["in.h5", "out.h5", "--omega-m", "0.3", "--omega-lambda", "3"], "gives no big bang"),
    (["in.h5", "out.h5", "--omega-m", "0.3", "--omega-lambda", "3", "--quantities",
      "comoving,luminosity"], "gives no big bang"),
]

FAILURES = [
    (["missing.h5", "out.h5"], "cannot open missing.h5: No such file or directory"),
    (["notes.txt", "out.h5"], "is neither an HDF5 file nor a FITS file"),
    (["in.h5", "out.h5"], "no dataset z in in.h5"),
    (["in.h5", "out.h5", "--column", "/lightcone/zz"], "no dataset /lightcone/zz"),
    (["in.h5", "out.h5", "--column", "/nowhere/z"], "no dataset /nowhere/z"),
    (["in.h5", "out.h5", "--column", "empty_group"], "is not a dataset"),
    (["in.h5", "out.h5", "--column", "ints"], "holds integers, not float32 or float64"),
    (["in.h5", "out.h5", "--column", "half"], "holds floats of 16 bits"),
    (["in.h5", "out.h5", "--column", "names"], "holds strings"),
    (["in.h5", "out.h5", "--column", "grid"], "is not one-dimensional (2 dimensions)"),
    (["in.h5", "out.h5", "--column", "scalar"], "is not one-dimensional"),
    (["in.fits", "out.h5", "--column", "W"], "no column W in extension 1"),
    (["in.fits", "out.h5", "--column", "ID"], "holds integers"),
    (["in.fits", "out.h5", "--column", "NAME"], "holds strings"),
    (["in.fits", "out.h5", "--column", "VEC"], "holds vectors of 3 elements"),
    (["in.fits", "out.h5", "--hdu", "2"], "has no extension 2"),
    (["in.h5", "no_such_folder/out.h5", "--column", "/lightcone/z"],
     "cannot create a file in no_such_folder: No such file or directory"),
    (["in.h5", "in.h5", "--column", "/lightcone/z", "--overwrite"], "in.h5 is the input file"),
    (["fifo", "out.h5"], "fifo is not a regular file"),
    (["in.h5", "dangling.h5", "--column", "/lightcone/z"],
     "dangling.h5 exists (a symbolic link to nothing); --overwrite replaces it"),
    (["base.h5", "out.h5"], "base.h5:z lies partly beyond the end of the file's allocated space"),
    (["chunked_base.h5", "out.h5"], "chunked_base.h5:z lies partly beyond the end of the file's"),
    (["short.fits", "out.h5"], "extension 1 of short.fits declares 9 rows of 8 bytes, but the "
     "file holds more after them"),
    (["spaced.fits", "out.h5"], "declares 9 rows of 8 bytes, but the file holds more"),
    (["long.fits", "out.h5"], "declares 2000 rows of 8 bytes, more than its 8640 bytes hold"),
]


def check_single_line(run, status, text, usage):
    lines = run.stderr_lines()
    assert run.status == status, run.stderr
    assert len(lines) == 1, run.stderr
    assert lines[0].startswith(PREFIX)
    assert text in lines[0]
    assert lines[0].endswith("; see --help") == usage
    assert run.stdout == ""


# Every rank parses the same command line; two ranks show that only rank 0 reports.
@pytest.mark.parametrize("ranks", [2])
@pytest.mark.parametrize("args,text", USAGE_ERRORS)
def test_usage_errors_exit_2_with_one_line(folder, args, text, ranks):
    make_inputs(folder)
    before = folder_entries(folder)
    os.chdir(folder)
    run = run_tool(args, ranks=ranks)
    check_single_line(run, 2, text, usage=True)
    assert folder_entries(folder) == before


@pytest.mark.parametrize("ranks", [1, 3])
@pytest.mark.parametrize("args,text", FAILURES)
def test_failures_exit_1_with_one_line_and_leave_nothing(folder, args, text, ranks):
    make_inputs(folder)
    digests = {name: file_digest(folder / name) for name in ("in.h5", "in.fits")}
    before = folder_entries(folder)
    os.chdir(folder)
    run = run_tool(args, ranks=ranks)
    check_single_line(run, 1, text, usage=False)
    assert folder_entries(folder) == before  # no OUTPUT, no temporary file
    assert {name: file_digest(folder / name) for name in digests} == digests


def test_existing_output_stays_unless_overwrite_and_success(folder):
    make_inputs(folder)
    os.chdir(folder)
    with open("out.h5", "w") as f:
        f.write("keep me\n")
    entries = folder_entries(folder)
    run = run_tool(["in.h5", "out.h5", "--column", "/lightcone/z"], ranks=2)
    check_single_line(run, 1, "out.h5 exists; --overwrite replaces it", usage=False)
    assert open("out.h5").read() == "keep me\n"
    # A failure with --overwrite keeps the old file too.
    run = run_tool(["in.h5", "out.h5", "--column", "ints", "--overwrite"], ranks=2)
    assert run.status == 1
    assert open("out.h5").read() == "keep me\n"
    assert folder_entries(folder) == entries
    run = run_tool(["in.h5", "out.h5", "--column", "/lightcone/z", "--overwrite", "--quiet"],
                   ranks=2)
    assert run.status == 0, run.stderr
    out, _, _ = read_output("out.h5")
    assert len(out["comoving"]) == len(SAMPLE_REDSHIFTS)
    assert folder_entries(folder) == entries


def test_input_bytes_unchanged_and_root_attributes_describe_the_run(folder):
    make_inputs(folder)
    digest = file_digest(folder / "in.h5")
    mtime = os.stat(folder / "in.h5").st_mtime_ns
    run = run_tool([folder / "in.h5", folder / "out.h5", "--column", "/lightcone/z",
                    "--omega-m", "0.3", "--omega-lambda", "0.6", "--h", "0.7",
                    "--method", "table", "--quiet"], ranks=3)
    assert run.status == 0, run.stderr
    assert file_digest(folder / "in.h5") == digest
    assert os.stat(folder / "in.h5").st_mtime_ns == mtime
    _, _, attributes = read_output(folder / "out.h5")
    assert attributes["omega_m"] == 0.3 and attributes["omega_lambda"] == 0.6
    assert attributes["h"] == 0.7
    assert attributes["curvature_sign"] == -1  # Omega_k = 0.1 > 0: open
    assert attributes["method"] == "table"
    assert attributes["speed_of_light"] == 300000.0
    assert attributes["input_file"] == str((folder / "in.h5").resolve())
    assert attributes["input_column"] == "/lightcone/z"
    assert attributes["library_version"].count(".") == 2
    assert attributes["invalid_redshifts"] == 0


def test_precise_method_records_its_speed_of_light(folder):
    write_hdf5_column(folder / "in.h5", [0.5])
    # Omega_k = 0.1 - 0.1: the forced form is kept (the default model has Omega_k == 0 and
    # is flat whatever --curvature asks).
    run = run_tool([folder / "in.h5", folder / "out.h5", "--quiet", "--curvature", "closed",
                    "--omega-m", "0.3", "--omega-lambda", "0.6"])
    assert run.status == 0, run.stderr
    _, _, attributes = read_output(folder / "out.h5")
    assert attributes["method"] == "precise"
    assert attributes["speed_of_light"] == 299792.458
    assert attributes["curvature_sign"] == 1


@pytest.mark.parametrize("fmt", ["hdf5", "fits"])
def test_empty_column_gives_empty_datasets(folder, fmt):
    if fmt == "hdf5":
        write_hdf5_column(folder / "in", np.zeros(0))
    else:
        write_fits_column(folder / "in", np.zeros(0), name="z")
    for method in ("precise", "table"):
        out_path = folder / ("out_%s.h5" % method)
        run = run_tool([folder / "in", out_path, "--method", method], ranks=3)
        assert run.status == 0, run.stderr
        assert run.stdout.startswith("fentra-catalogue: 0 rows, 3 ranks, ")
        out, units, attributes = read_output(out_path)
        assert sorted(out) == ["angular_diameter", "comoving", "growth", "luminosity"]
        assert all(v.shape == (0,) and v.dtype == np.float64 for v in out.values())
        assert units["comoving"] == "Mpc/h"
        assert attributes["invalid_redshifts"] == 0


def bits_of(path):
    out, _, _ = read_output(path)
    return {name: values.view(np.uint64) for name, values in out.items()}


# A catalogue with every edge: invalid rows spread through it, repeated values, z = 0.
def bits_catalogue(rows):
    rng = np.random.default_rng(11)
    z = rng.gamma(3.0, 0.3, size=rows)
    z[::97] = INVALID_REDSHIFTS[np.arange(len(z[::97])) % len(INVALID_REDSHIFTS)]
    z[5] = 0.0
    return z


@pytest.mark.parametrize("method,quantities", [
    ("precise", "comoving,comoving_over_1pz,angular_diameter,luminosity,growth,growth_rate,hubble"),
    ("table", "comoving,comoving_over_1pz,angular_diameter,luminosity,growth,hubble")])
def test_same_bits_whatever_the_ranks_and_block_rows(folder, method, quantities):
    z = bits_catalogue(2000)
    write_hdf5_column(folder / "in.h5", z, chunks=(64,))
    # One-row blocks on one rank; on several ranks blocks small enough for many steps but
    # few enough that oversubscribed MPICH ranks (which spin in every collective) keep up.
    runs = [(1, None), (3, None), (4, None), (1, 1), (3, 50), (4, 333)]
    reference = None
    for ranks, block_rows in runs:
        out_path = folder / ("out_%d_%s.h5" % (ranks, block_rows))
        args = [folder / "in.h5", out_path, "--method", method, "--quantities", quantities,
                "--quiet"]
        if block_rows:
            args += ["--block-rows", block_rows]
        run = run_tool(args, ranks=ranks)
        assert run.status == 0, run.stderr
        bits = bits_of(out_path)
        if reference is None:
            reference = bits
            continue
        for name in reference:
            np.testing.assert_array_equal(bits[name], reference[name],
                                          err_msg="%s at %d ranks, block %s" % (name, ranks, block_rows))


def test_same_bits_when_blocks_span_several_attribute_slices(folder):
    z = bits_catalogue(140000)  # more than two slices of 65536 rows on one rank
    write_hdf5_column(folder / "in.h5", z)
    reference = {}  # per method: the first run's bits
    for ranks, block_rows in [(1, None), (3, 70001), (4, None), (2, 65537)]:
        out_path = folder / ("out_%d.h5" % ranks)
        for method in ("precise", "table"):
            args = [folder / "in.h5", out_path, "--method", method, "--quantities",
                    "comoving,luminosity,growth,hubble", "--quiet", "--overwrite"]
            if block_rows:
                args += ["--block-rows", block_rows]
            run = run_tool(args, ranks=ranks)
            assert run.status == 0, run.stderr
            bits = bits_of(out_path)
            if method not in reference:
                reference[method] = bits
                continue
            for name in bits:
                np.testing.assert_array_equal(bits[name], reference[method][name],
                                              err_msg="%s %s at %d ranks" % (method, name, ranks))


def test_more_ranks_than_rows(folder):
    write_hdf5_column(folder / "in.h5", [0.25, 2.0])
    write_fits_column(folder / "in.fits", [0.25, 2.0], name="z")
    for name in ("in.h5", "in.fits"):
        one = folder / (name + ".1.h5")
        four = folder / (name + ".4.h5")
        assert run_tool([folder / name, one, "--quiet"], ranks=1).status == 0
        run = run_tool([folder / name, four, "--quiet"], ranks=4)
        assert run.status == 0, run.stderr
        for q, values in bits_of(one).items():
            np.testing.assert_array_equal(bits_of(four)[q], values)


def test_fits_and_hdf5_of_the_same_column_agree_bit_for_bit(folder):
    z = bits_catalogue(500)
    write_hdf5_column(folder / "in.h5", z, dtype=">f8")
    write_fits_column(folder / "in.fits", z, name="z")
    for path in ("in.h5", "in.fits"):
        run = run_tool([folder / path, folder / (path + ".out"), "--quiet"], ranks=3)
        assert run.status == 0, run.stderr
    a, b = bits_of(folder / "in.h5.out"), bits_of(folder / "in.fits.out")
    for name in a:
        np.testing.assert_array_equal(a[name], b[name])


def test_help_and_version(folder):
    run = run_tool(["--help"])
    assert run.status == 0 and run.stderr == ""
    for option in ("--column", "--hdu", "--quantities", "--units", "--omega-m", "--curvature",
                   "--method", "--growth-normalisation", "--block-rows", "--overwrite",
                   "--quiet"):
        assert option in run.stdout
    run = run_tool(["--version"], ranks=2)
    assert run.status == 0 and run.stderr == ""
    assert run.stdout.startswith("fentra-catalogue (libfentracosmology) ")
    assert len(run.stdout.splitlines()) == 1


def test_mock_catalogue_is_reproducible_and_survey_like(folder):
    for ranks in (1, 3):
        run = run_program(MOCK, [folder / ("mock%d.h5" % ranks), "--rows", 2000000, "--seed", 5],
                          ranks=ranks)
        assert run.status == 0, run.stderr
    with h5py.File(folder / "mock1.h5") as a, h5py.File(folder / "mock3.h5") as b:
        z = a["/lightcone/z"][...]
        np.testing.assert_array_equal(z.view(np.uint64), b["/lightcone/z"][...].view(np.uint64))
    valid = np.isfinite(z) & (z > -1.0)
    assert 0 < (~valid).sum() < 20  # about two in a million
    assert z[valid].min() >= 0.0 and z[valid].max() <= 3.0
    assert 0.6 < np.median(z[valid]) < 1.2
    run = run_program(MOCK, [folder / "other.h5", "--rows", 1000, "--seed", 6])
    with h5py.File(folder / "other.h5") as c:
        assert not np.array_equal(c["/lightcone/z"][...], z[:1000])
    run = run_program(MOCK, [folder / "bad.h5", "--rows", "many"])
    assert run.status == 2
    assert run.stderr.startswith("fentra-mock-catalogue: --rows")
    assert not (folder / "bad.h5").exists()


# SIGHUP: MPICH's launcher kills the ranks without passing it on, so the ranks' own
# watchers remove the file.
@pytest.mark.parametrize("signal_name", ["SIGINT", "SIGHUP"])
def test_interrupted_run_leaves_no_temporary_file(folder, signal_name):
    import signal
    import subprocess
    import time
    from conftest import MPIEXEC, MPIEXEC_FLAGS, TOOL
    write_hdf5_column(folder / "in.h5", bits_catalogue(1000000))
    # One-row blocks make the run take half a million collective steps, far longer than
    # the interrupt takes to arrive. Hydra passes the interrupt on at once; Open MPI's
    # launcher sends the ranks SIGTERM one odls_base_sigkill_timeout (1 s) after it, so a
    # run that could end within that time would finish and keep its output.
    command = [MPIEXEC, "-n", "2", *MPIEXEC_FLAGS, TOOL, str(folder / "in.h5"),
               str(folder / "out.h5"), "--block-rows", "1", "--quiet"]
    environment = {k: v for k, v in os.environ.items() if k != "OMPI_MCA_odls_base_sigkill_timeout"}
    job = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           env=environment)
    try:
        deadline = time.monotonic() + 60
        while not any(".partial-" in name for name in os.listdir(folder)):
            assert job.poll() is None, "the run ended before its temporary file was seen"
            assert time.monotonic() < deadline
            time.sleep(0.01)
        job.send_signal(getattr(signal, signal_name))
        job.wait(timeout=60)
    finally:
        if job.poll() is None:  # no rank is left running whatever failed above
            job.kill()
            job.wait()
    # No OUTPUT (the run did not finish) and no temporary file, once a watcher whose rank
    # was killed has seen it go. The launcher's own exit status after a forwarded
    # interrupt differs between MPI implementations.
    deadline = time.monotonic() + 10
    while folder_entries(folder) != ["in.h5"] and time.monotonic() < deadline:
        time.sleep(0.05)
    assert folder_entries(folder) == ["in.h5"]


def write_unwritten_chunks(path, case):
    """Columns HDF5 reads partly as their fill value: chunks never written, or rows added
    by a resize; the fill value a redshift, NaN or one at most -1."""
    with h5py.File(path, "w") as f:
        if case == "resized":
            d = f.create_dataset("z", data=np.linspace(0.0, 1.0, 100), maxshape=(None,),
                                 chunks=(10,))
            d.resize((250,))
            return
        fill = {"unwritten": 0.0, "nan_fill": np.nan, "invalid_fill": -3.0}[case]
        d = f.create_dataset("z", shape=(1000,), chunks=(100,), dtype="f8", fillvalue=fill)
        d[:900] = np.linspace(0.0, 2.0, 900)
        d[950] = 0.5  # one chunk written in part


@pytest.mark.parametrize("case,invalid", [("unwritten", 0), ("resized", 0), ("nan_fill", 99),
                                          ("invalid_fill", 99)])
def test_storage_never_written_reads_as_its_fill_value(folder, case, invalid):
    write_unwritten_chunks(folder / "in.h5", case)
    with h5py.File(folder / "in.h5") as f:
        as_read = f["z"][...]  # what any HDF5 reader gives
    write_hdf5_column(folder / "plain.h5", as_read)
    run = run_tool([folder / "plain.h5", folder / "plain_out.h5", "--quiet"])
    assert run.status == 0, run.stderr
    reference = bits_of(folder / "plain_out.h5")
    for ranks in (1, 2, 3):
        out_path = folder / ("out_%d.h5" % ranks)
        run = run_tool([folder / "in.h5", out_path, "--block-rows", 128], ranks=ranks)
        assert run.status == 0, run.stderr
        assert run.stdout.endswith(", %d invalid redshifts\n" % invalid)
        bits = bits_of(out_path)
        for name in reference:
            np.testing.assert_array_equal(bits[name], reference[name],
                                          err_msg="%s at %d ranks" % (name, ranks))


def test_bouncing_model_is_refused_even_where_distances_exist(folder):
    # Omega_m 0.3, Omega_Lambda 3 bounces at z = 0.2482: distances would exist below it, but
    # a model without a big bang is refused as it is made, for every quantity.
    write_hdf5_column(folder / "in.h5", [0.0, 0.1, 0.2])
    run = run_tool([folder / "in.h5", folder / "out.h5", "--omega-m", "0.3", "--omega-lambda",
                    "3", "--quantities", "comoving,luminosity", "--quiet"], ranks=2)
    check_single_line(run, 2, "omega_de = 3: gives no big bang", usage=True)
    assert not (folder / "out.h5").exists()


@pytest.fixture
def small_file_system(folder):
    """A 4 MiB memory file system in the test's folder; skips where it cannot be mounted
    (mounting needs root)."""
    import subprocess
    mount_point = folder / "small"
    mount_point.mkdir()
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=4m", "tmpfs", str(mount_point)],
                             capture_output=True)
    if mounted.returncode != 0:
        pytest.skip("cannot mount a small file system here")
    try:
        yield mount_point
    finally:
        subprocess.run(["umount", str(mount_point)], check=True)


def fill_up(folder):
    """Writes a file that takes every byte left."""
    with open(folder / "filler", "wb") as f:
        try:
            while True:
                f.write(b"\0" * 65536)
                f.flush()
        except OSError:
            pass


def output_bits(path):
    """Each column's bits, from an HDF5 or a FITS output."""
    if str(path).endswith(".fits"):
        with fits.open(path) as hdus:
            data = hdus[1].data
            return {name: np.asarray(data[name]).astype("<f8").view(np.uint64)
                    for name in data.columns.names}
    return bits_of(path)


# One rank, an uneven split (3) and an even one (4); the two rows of the full file system
# leave ranks without rows at 3 and 4.
@pytest.mark.parametrize("ranks", [1, 3, 4])
@pytest.mark.parametrize("output", ["out.h5", "out.fits"])
def test_full_file_system_fails_with_one_line_and_leaves_nothing(folder, small_file_system, ranks,
                                                                 output):
    # Too small from the start: 200000 rows of four quantities need 6.4 MB of 4 MiB.
    write_hdf5_column(folder / "big.h5", np.linspace(0.0, 2.0, 200000))
    out_path = small_file_system / output
    run = run_tool([folder / "big.h5", out_path], ranks=ranks)
    check_single_line(run, 1, "not enough room for %s: it needs about " % out_path, usage=False)
    assert folder_entries(small_file_system) == []
    # No byte left: two rows do not fit either.
    write_hdf5_column(folder / "small.h5", np.linspace(0.0, 2.0, 2))
    fill_up(small_file_system)
    run = run_tool([folder / "small.h5", out_path], ranks=ranks)
    check_single_line(run, 1, "%s has 0 free" % small_file_system, usage=False)
    assert folder_entries(small_file_system) == ["filler"]


@pytest.mark.parametrize("waits", ["polling", "sleeping"])
@pytest.mark.parametrize("ranks", [1, 3, 4])
@pytest.mark.parametrize("output", ["out.h5", "out.fits"])
def test_rows_keep_their_room_when_the_file_system_fills(folder, small_file_system, ranks, output,
                                                         waits):
    import subprocess
    import time
    from conftest import MPIEXEC, MPIEXEC_FLAGS, RUN_TIMEOUT, SLEEPING_WAITS, TOOL
    # Another file takes every byte left once the rows' 3.2 MB are reserved (the
    # temporary file's blocks show it) and are being written in blocks of 50 rows, far
    # more steps than the filling takes. FITS carries the input column too (40 bytes a
    # row, not 32) and writes its header last, into room reserved with the rows.
    rows = 80000 if output.endswith(".fits") else 100000
    write_hdf5_column(folder / "in.h5", np.linspace(0.0, 2.0, rows))
    command = [MPIEXEC, "-n", str(ranks), *MPIEXEC_FLAGS, TOOL, str(folder / "in.h5"),
               str(small_file_system / output), "--block-rows", "50", "--quiet",
               *(SLEEPING_WAITS if waits == "sleeping" else [])]
    job = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        deadline = time.monotonic() + RUN_TIMEOUT
        def rows_reserved():
            return any(".partial-" in entry.name and entry.stat().st_blocks * 512 >= 3200000
                       for entry in os.scandir(small_file_system))
        while not rows_reserved():
            assert job.poll() is None, "the run ended before its rows were seen reserved"
            assert time.monotonic() < deadline
            time.sleep(0.002)
        fill_up(small_file_system)
        stdout, stderr = job.communicate(timeout=RUN_TIMEOUT)
    finally:
        if job.poll() is None:
            job.kill()
            job.wait()
    assert job.returncode == 0 and stderr == "" and stdout == "", stderr
    assert folder_entries(small_file_system) == ["filler", output]
    run = run_tool([folder / "in.h5", folder / output, "--quiet"], ranks=ranks)
    assert run.status == 0, run.stderr
    reference = output_bits(folder / output)
    written = output_bits(small_file_system / output)
    assert sorted(written) == sorted(reference)
    for name, bits in written.items():
        np.testing.assert_array_equal(bits, reference[name], err_msg=name)
