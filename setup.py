"""Builds the Python package fentracosmology (python/) for pip:

    /usr/bin/python3 -m pip install --no-build-isolation --no-index .

The compiled module links the library found by pkg-config (fentracosmology-openmpi, the
Open MPI flavour that Debian's mpi4py shares a process with) or, where none is installed or
FENTRA_PYTHON_LIBRARY=build, compiles the library's sources into itself, with the compile
options CMakeLists.txt gives them, so that its numbers are the CMake build's. No test is
built. FENTRA_BUILD_JOBS caps the parallel compile jobs (default: all cores).
"""

import os
import re
import shlex
import subprocess
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

ROOT = Path(__file__).resolve().parent
CMAKE_LISTS = (ROOT / "CMakeLists.txt").read_text()
LIBRARY_PACKAGE = "fentracosmology-openmpi"
MPI_PACKAGE = "ompi"
PYTHON_CMAKE_LISTS = (ROOT / "python" / "CMakeLists.txt").read_text()
# CMakeLists.txt: -Wall -Wextra and no contraction everywhere; the libraries' loop options
# and the precise sources' -fno-math-errno. None of these changes a value where it is
# applied beyond CMake's own choice, so one set serves every source.
COMPILE_OPTIONS = ["-Wall", "-Wextra", "-ffp-contract=off", "-fno-math-errno",
                   "-fno-trapping-math", "-fno-thread-jumps", "-fvect-cost-model=dynamic"]


def project_version():
    return re.search(r"project\(FentraCosmology VERSION ([0-9.]+)", CMAKE_LISTS).group(1)


def cmake_list(name):
    """The words of set(name ...) or add_library(name SHARED ...) in CMakeLists.txt."""
    found = re.search(r"(?:set|add_library)\(" + re.escape(name) + r"(?: SHARED)?\s([^)]*)\)",
                      CMAKE_LISTS)
    words = found.group(1).split()
    expanded = []
    for word in words:
        inner = re.fullmatch(r"\$\{(\w+)\}", word)
        expanded += cmake_list(inner.group(1)) if inner else [word]
    return expanded


def module_sources():
    """The extension's sources, as python/CMakeLists.txt lists them (one list for both
    builds)."""
    found = re.search(r"pybind11_add_module\(fentracosmology_python MODULE\s([^)]*)\)",
                      PYTHON_CMAKE_LISTS)
    return ["python/" + word for word in found.group(1).split()]


def pkg_config(*arguments):
    done = subprocess.run(["pkg-config", *arguments], capture_output=True, text=True)
    return shlex.split(done.stdout) if done.returncode == 0 else None


def flags_of(package):
    """Include folders, libraries, library folders, run paths and other options."""
    cflags, libs = pkg_config("--cflags", package), pkg_config("--libs", package)
    if cflags is None or libs is None:
        raise SystemExit(f"fentracosmology: pkg-config finds no {package} (Debian: "
                         f"libopenmpi-dev)")
    flags = {"include_dirs": [], "libraries": [], "library_dirs": [],
             "runtime_library_dirs": [], "extra_compile_args": [], "define_macros": []}
    for f in cflags:
        if f.startswith("-I"):
            flags["include_dirs"].append(f[2:])
        elif f.startswith("-D"):
            name, _, value = f[2:].partition("=")
            flags["define_macros"].append((name, value or None))
        elif not f.startswith("-std="):
            flags["extra_compile_args"].append(f)
    for f in libs:
        if f.startswith("-l"):
            flags["libraries"].append(f[2:])
        elif f.startswith("-L"):
            flags["library_dirs"].append(f[2:])
        elif f.startswith("-Wl,-rpath,"):
            flags["runtime_library_dirs"].append(f[len("-Wl,-rpath,"):])
    return flags


def library_build():
    """The module's sources and flags, against the installed library or compiling it."""
    choice = os.environ.get("FENTRA_PYTHON_LIBRARY", "auto")
    if choice not in ("auto", "installed", "build"):
        raise SystemExit("FENTRA_PYTHON_LIBRARY must be auto, installed or build")
    installed = choice != "build" and pkg_config("--exists", LIBRARY_PACKAGE) is not None
    if choice == "installed" and not installed:
        raise SystemExit(f"fentracosmology: pkg-config finds no {LIBRARY_PACKAGE}; set "
                         f"PKG_CONFIG_PATH to the prefix's lib/pkgconfig")
    if installed:
        print(f"fentracosmology: against the installed {LIBRARY_PACKAGE}")
        return module_sources(), flags_of(LIBRARY_PACKAGE)
    print("fentracosmology: compiling the library's sources into the module")
    flags = flags_of(MPI_PACKAGE)
    flags["include_dirs"].insert(0, str(ROOT))
    flags["define_macros"].append(("FENTRA_LIBRARY_MPI_OPENMPI", None))
    library = cmake_list("fentrahost") + cmake_list("fentracosmology")
    return module_sources() + library, flags


def extension():
    import mpi4py
    sources, flags = library_build()
    flags["include_dirs"].append(mpi4py.get_include())
    flags["define_macros"].append(("FENTRA_VERSION", f'"{project_version()}"'))
    # As CMake's MPI_CXX_SKIP_MPICXX: the C interface alone, no C++ bindings to link.
    flags["define_macros"] += [("OMPI_SKIP_MPICXX", "1"), ("MPICH_SKIP_MPICXX", "1")]
    flags["extra_compile_args"] += COMPILE_OPTIONS
    return Pybind11Extension("fentracosmology._core", sorted(sources), cxx_std=17, **flags)


# pip's intermediate files go apart from the CMake trees in build/ (git-ignored), and every
# install compiles afresh: setuptools would otherwise keep objects whose headers changed.
BUILD_BASE = ROOT / "build" / "pip"
BUILD_BASE.mkdir(parents=True, exist_ok=True)
ParallelCompile("FENTRA_BUILD_JOBS", default=0).install()
setup(version=project_version(), packages=["fentracosmology"], package_dir={"": "python"},
      ext_modules=[extension()], cmdclass={"build_ext": build_ext},
      options={"build": {"build_base": str(BUILD_BASE)}, "build_ext": {"force": True},
               "egg_info": {"egg_base": str(BUILD_BASE)}})
