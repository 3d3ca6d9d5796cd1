#!/usr/bin/env bash
# Installs the Python package as a user does, with pip into a fresh venv that sees Debian's
# packages, then runs the pytest suite against that install, on one process and under
# mpiexec with three ranks:
#   tests/python/pip_install.sh build/openmpi
# The Open MPI build tree gives the suite's helper programs (the table reference, the PMPI
# counters). The package compiles the library's sources into itself unless
# FENTRA_PYTHON_LIBRARY says otherwise (see setup.py).
set -euo pipefail
cd "$(dirname "$0")/../.."
repository=$(pwd)
build=$(realpath "${1:?usage: $0 <Open MPI build tree>}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
venv=$work/venv
/usr/bin/python3 -m venv --system-site-packages --without-pip "$venv"
start=$(date +%s.%N)
# Debian's pip from the system packages, installing into the venv it runs in.
"$venv/bin/python" -m pip install --no-build-isolation --no-index --quiet .
awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "pip install: %.1f s\n", e - s }'

export FENTRA_PIP_INSTALLED=1 PYTHONDONTWRITEBYTECODE=1 MPLBACKEND=Agg
export FENTRA_TABLE_REFERENCE=$build/tests/python/python_table_reference
export FENTRA_MODEL_REFERENCE=$build/tests/python/python_model_reference
export LD_PRELOAD=$build/tests/python/libpython_window_count.so
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 OMPI_MCA_osc=ucx
unset PYTHONPATH
# From outside the repository, so that nothing but the install can be imported.
cd "$work"
pytest=("$venv/bin/python" -m pytest -q -p no:cacheprovider "$repository/tests/python")
timeout 300 "${pytest[@]}"
timeout 300 mpiexec.openmpi -n 3 --oversubscribe "${pytest[@]}"
