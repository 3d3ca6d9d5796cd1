#!/usr/bin/env bash
# Installs the dependencies, then builds and runs the whole test suite three times:
# against MPICH, against Open MPI, and with the sanitizers on MPICH.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
export ASAN_OPTIONS=detect_leaks=0  # the MPI stacks leak by design
jobs=$(( $(nproc) >= 8 ? $(nproc) / 4 : 1 ))  # MPI ranks busy-poll: keep the machine from being oversubscribed

status=0
for config in mpich openmpi asan; do
  echo "=== $config ==="
  scripts/build.sh "$config"
  ctest --test-dir "build/$config" --output-on-failure -j "$jobs" || status=1
done
exit $status
