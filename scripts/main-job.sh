#!/usr/bin/env bash
# Installs the dependencies, builds against MPICH and runs the example host program on
# 4 ranks: a catalogue of redshifts turned into distances, growth factors and H.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh mpich
mpiexec.mpich -n 4 build/mpich/examples/catalogue_distances "$@"
