#!/usr/bin/env bash
# Builds the documentation site into build/docs (HTML; open build/docs/index.html) with
# warnings as errors (Doxygen's too: every public C++ name needs its comment), checks the
# built reference (docs/check_site.py) and its layout in a browser (docs/check_layout.py),
# then runs every code example of README.md and docs/*.md, of the Python docstrings and of
# the public headers' comments.
#   scripts/build-docs.sh [--no-examples]
# Needs the MPICH and the Open MPI builds (scripts/build.sh mpich; scripts/build.sh openmpi):
# the Python pages import the module and the examples install both.
set -euo pipefail
cd "$(dirname "$0")/.."

rm -rf build/docs build/docs-doxygen
mkdir -p build/docs-doxygen
doxygen docs/Doxyfile
/usr/bin/python3 -m sphinx -W --keep-going -q -b html docs build/docs
# Every public name with its text, sections and example; math from the site itself.
/usr/bin/python3 docs/check_site.py build/docs
# Every page as headless Chromium lays it out at 1280 px: no code block cut off, the
# sidebar title on one line, plots at the column's width, every formula typeset.
/usr/bin/python3 docs/check_layout.py build/docs
echo "documentation: build/docs/index.html"
[ "${1:-}" = --no-examples ] && exit 0
/usr/bin/python3 docs/run_examples.py
