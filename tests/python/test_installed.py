"""The package as pip installed it (run by tests/python/pip_install.sh, which sets
FENTRA_PIP_INSTALLED): metadata and version, and this interpreter's own copy."""

import importlib.metadata
import os
import sys

import pytest

import fentracosmology as fc

pytestmark = pytest.mark.skipif(not os.environ.get("FENTRA_PIP_INSTALLED"),
                                reason="the package here is not pip's install")


def test_metadata_names_the_version_and_the_dependencies():
    assert importlib.metadata.version("fentracosmology") == fc.__version__
    metadata = importlib.metadata.metadata("fentracosmology")
    assert metadata["Name"] == "fentracosmology"
    required = {r.split()[0] for r in importlib.metadata.requires("fentracosmology") or []}
    assert {"numpy", "mpi4py"} <= required


def test_the_installed_copy_is_imported():
    files = importlib.metadata.files("fentracosmology")
    installed = {os.path.realpath(f.locate()) for f in files}
    assert os.path.realpath(fc.__file__) in installed
    assert os.path.realpath(fc._core.__file__) in installed
    assert os.path.realpath(fc.__file__).startswith(os.path.realpath(sys.prefix))
