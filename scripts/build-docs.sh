#!/usr/bin/env bash
# Builds the documentation site into build/docs (HTML; open build/docs/index.html) with
# warnings as errors, then runs every code example of README.md and docs/*.md.
#   scripts/build-docs.sh [--no-examples]
# Needs the MPICH and the Open MPI builds (scripts/build.sh mpich; scripts/build.sh openmpi):
# the Python pages import the module and the examples install both.
set -euo pipefail
cd "$(dirname "$0")/.."

rm -rf build/docs build/docs-doxygen
mkdir -p build/docs-doxygen
doxygen docs/Doxyfile
/usr/bin/python3 -m sphinx -W --keep-going -q -b html docs build/docs
echo "documentation: build/docs/index.html"
[ "${1:-}" = --no-examples ] && exit 0
/usr/bin/python3 docs/run_examples.py
