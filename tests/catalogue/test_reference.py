"""The tool's results against independent references: astropy's distances and a
quadrature of the growth integral, for catalogues written by h5py and astropy."""
import numpy as np
import pytest
from astropy.cosmology import LambdaCDM

from conftest import (INVALID_REDSHIFTS, SAMPLE_REDSHIFTS, growth_by_quadrature, read_output,
                      run_tool, write_fits_column, write_hdf5_column)

PRECISE_C = 299792.458
TABLE_C = 300000.0
ALL_QUANTITIES = ("comoving,comoving_over_1pz,angular_diameter,luminosity,growth,growth_rate,"
                  "hubble")
TABLE_QUANTITIES = "comoving,comoving_over_1pz,angular_diameter,luminosity,growth,hubble"

# Relative tolerances and the absolute floor (Mpc/h) near z = 0, where distances vanish.
TOLERANCE = {"precise": (1e-7, 1e-6), "table": (2e-4, 2e-2)}
GROWTH_TOLERANCE = {"precise": 1e-6, "table": 2e-3}


def reference_distances(z, omega_m, omega_lambda, h, h_units, method):
    """astropy's distances in the tool's units; the table forms use c = 300000 km/s."""
    model = LambdaCDM(H0=100.0 if h_units else 100.0 * h, Om0=omega_m, Ode0=omega_lambda,
                      Tcmb0=0.0)
    scale = 1.0 if method == "precise" else TABLE_C / PRECISE_C
    comoving = model.comoving_distance(z).value * scale
    return {
        "comoving": comoving,
        "comoving_over_1pz": comoving / (1.0 + z),
        "angular_diameter": model.angular_diameter_distance(z).value * scale,
        "luminosity": model.luminosity_distance(z).value * scale,
    }


def reference_hubble(z, omega_m, omega_lambda):
    a = 1.0 / (1.0 + z)
    omega_k = 1.0 - omega_m - omega_lambda
    return 100.0 * np.sqrt(omega_m / a**3 + omega_k / a**2 + omega_lambda)


def assert_matches_references(out, z, method, omega_m=0.27, omega_lambda=0.73, h=0.71,
                              h_units=True, normalisation="a"):
    rtol, atol = TOLERANCE[method]
    if not h_units:
        atol /= h
    for name, expected in reference_distances(z, omega_m, omega_lambda, h, h_units,
                                              method).items():
        if name in out:
            np.testing.assert_allclose(out[name], expected, rtol=rtol, atol=atol, err_msg=name)
    if "growth" in out:
        expected = growth_by_quadrature(z, omega_m, omega_lambda)
        if method == "table":
            # The growth table covers 0 <= a <= 1: blue shifts get today's value.
            expected = np.where(z < 0.0, growth_by_quadrature([0.0], omega_m, omega_lambda)[0],
                                expected)
        if normalisation == "today":
            expected = expected / growth_by_quadrature([0.0], omega_m, omega_lambda)[0]
        np.testing.assert_allclose(out["growth"], expected, rtol=GROWTH_TOLERANCE[method],
                                   err_msg="growth")
    if "hubble" in out:
        np.testing.assert_allclose(out["hubble"], reference_hubble(z, omega_m, omega_lambda),
                                   rtol=1e-13, err_msg="hubble")


# HDF5 layouts an independent writer produces: byte orders, float32, chunks (with and
# without a filter), nested groups.
HDF5_LAYOUTS = [
    ("z", "<f8", None, None),
    ("/lightcone/z", ">f8", None, None),
    ("/survey/deep/field_3/redshift", "<f4", None, None),
    ("/lightcone/z", ">f4", (37,), None),
    ("z_chunked", "<f8", (16,), "gzip"),
]


@pytest.mark.parametrize("method", ["precise", "table"])
@pytest.mark.parametrize("dataset,dtype,chunks,compression", HDF5_LAYOUTS)
def test_hdf5_catalogue_matches_astropy_and_quadrature(folder, method, dataset, dtype, chunks,
                                                       compression):
    z_stored = SAMPLE_REDSHIFTS.astype(dtype)
    write_hdf5_column(folder / "in.h5", z_stored, dataset, dtype, chunks, compression)
    quantities = ALL_QUANTITIES if method == "precise" else TABLE_QUANTITIES
    run = run_tool([folder / "in.h5", folder / "out.h5", "--column", dataset, "--method", method,
                    "--quantities", quantities, "--quiet"], ranks=3)
    assert run.status == 0, run.stderr
    assert run.stderr == "" and run.stdout == ""
    out, units, _ = read_output(folder / "out.h5")
    assert sorted(out) == sorted(quantities.split(","))
    assert all(len(v) == len(z_stored) for v in out.values())
    # float32 rows are converted as the float32 value they hold.
    assert_matches_references(out, z_stored.astype(np.float64), method)


@pytest.mark.parametrize("method", ["precise", "table"])
@pytest.mark.parametrize("fits_format,leading_tables", [("D", 0), ("E", 0), ("D", 2)])
def test_fits_catalogue_matches_astropy(folder, method, fits_format, leading_tables):
    dtype = ">f8" if fits_format == "D" else ">f4"
    z_stored = SAMPLE_REDSHIFTS.astype(dtype)
    write_fits_column(folder / "in.fits", z_stored, name="REDSHIFT", fits_format=fits_format,
                      leading_tables=leading_tables)
    run = run_tool([folder / "in.fits", folder / "out.h5", "--column", "redshift",
                    "--hdu", leading_tables + 1, "--method", method, "--quiet"], ranks=4)
    assert run.status == 0, run.stderr
    out, _, attributes = read_output(folder / "out.h5")
    assert sorted(out) == ["angular_diameter", "comoving", "growth", "luminosity"]
    assert attributes["input_column"] == "redshift"
    assert_matches_references(out, z_stored.astype(np.float64), method)


# Curved and flat models; Omega_k > 0 is open (sinh), Omega_k < 0 closed (sin).
MODELS = [
    (0.3, 0.7, 0.7, "Mpc/h"),
    (0.3, 0.5, 0.68, "Mpc"),   # open
    (0.4, 0.8, 0.72, "Mpc/h"),  # closed
    (1.0, 0.0, 0.5, "Mpc"),    # Einstein-de Sitter
]


@pytest.mark.parametrize("method", ["precise", "table"])
@pytest.mark.parametrize("omega_m,omega_lambda,h,units", MODELS)
def test_models_and_units(folder, method, omega_m, omega_lambda, h, units):
    write_hdf5_column(folder / "in.h5", SAMPLE_REDSHIFTS)
    run = run_tool([folder / "in.h5", folder / "out.h5", "--method", method,
                    "--omega-m", omega_m, "--omega-lambda", omega_lambda, "--h", h,
                    "--units", units, "--quantities", TABLE_QUANTITIES, "--quiet"], ranks=2)
    assert run.status == 0, run.stderr
    out, dataset_units, attributes = read_output(folder / "out.h5")
    assert_matches_references(out, SAMPLE_REDSHIFTS, method, omega_m, omega_lambda, h,
                              h_units=(units == "Mpc/h"))
    for name in ("comoving", "comoving_over_1pz", "angular_diameter", "luminosity"):
        assert dataset_units[name] == units
    assert dataset_units["growth"] == "1"
    assert dataset_units["hubble"] == "h km/s/Mpc"  # 100 E(z) = H(z) / h
    omega_k = 1.0 - omega_m - omega_lambda
    expected_sign = 0 if abs(omega_k) < 1e-15 else (1 if omega_k < 0 else -1)
    assert attributes["curvature_sign"] == expected_sign
    assert attributes["omega_m"] == omega_m and attributes["omega_lambda"] == omega_lambda
    assert attributes["h"] == h


@pytest.mark.parametrize("method", ["precise", "table"])
def test_growth_normalised_today(folder, method):
    write_hdf5_column(folder / "in.h5", SAMPLE_REDSHIFTS)
    run = run_tool([folder / "in.h5", folder / "out.h5", "--method", method, "--quantities",
                    "growth", "--growth-normalisation", "today", "--quiet"])
    assert run.status == 0, run.stderr
    out, _, attributes = read_output(folder / "out.h5")
    assert out["growth"][0] == pytest.approx(1.0, rel=1e-12)  # z = 0
    assert_matches_references(out, SAMPLE_REDSHIFTS, method, normalisation="today")
    assert attributes["growth_normalisation"] == "today"


def test_growth_rate_against_finite_difference_of_the_quadrature(folder):
    z = np.array([0.0, 0.5, 1.0, 2.0, 3.0])
    write_hdf5_column(folder / "in.h5", z)
    run = run_tool([folder / "in.h5", folder / "out.h5", "--quantities", "growth_rate",
                    "--quiet"])
    assert run.status == 0, run.stderr
    out, units, _ = read_output(folder / "out.h5")
    # f = dln D / dln a, by a central difference in ln a of the quadrature.
    step = 1e-4
    ln_a = -np.log1p(z)
    upper = growth_by_quadrature(np.exp(-(ln_a + step)) - 1.0, 0.27, 0.73)
    lower = growth_by_quadrature(np.exp(-(ln_a - step)) - 1.0, 0.27, 0.73)
    expected = (np.log(upper) - np.log(lower)) / (2.0 * step)
    np.testing.assert_allclose(out["growth_rate"], expected, rtol=1e-6)
    assert units["growth_rate"] == "1"


@pytest.mark.parametrize("method", ["precise", "table"])
def test_invalid_redshifts_give_nan_rows_and_are_counted(folder, method):
    z = np.concatenate([[0.5], INVALID_REDSHIFTS, [1.0, -0.999], INVALID_REDSHIFTS[:2]])
    write_hdf5_column(folder / "in.h5", z)
    quantities = ALL_QUANTITIES if method == "precise" else TABLE_QUANTITIES
    run = run_tool([folder / "in.h5", folder / "out.h5", "--method", method,
                    "--quantities", quantities], ranks=3)
    assert run.status == 0, run.stderr
    invalid = ~(np.isfinite(z) & (z > -1.0))
    out, _, attributes = read_output(folder / "out.h5")
    for name, values in out.items():
        assert np.all(np.isnan(values[invalid])), name
        assert np.all(np.isfinite(values[~invalid])), name
    assert attributes["invalid_redshifts"] == invalid.sum()
    summary = run.stdout.strip().splitlines()
    assert len(summary) == 1
    assert summary[0].startswith("fentra-catalogue: %d rows, 3 ranks, " % len(z))
    assert summary[0].endswith(", %d invalid redshifts" % invalid.sum())
