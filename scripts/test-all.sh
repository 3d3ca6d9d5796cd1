#!/usr/bin/env bash
# Installs the dependencies, then builds and runs the whole test suite three times:
# against MPICH, against Open MPI, and with the sanitizers on MPICH; then installs the MPICH
# and the Open MPI builds side by side and checks consumers of each (tests/install/), and
# pip-installs the Python package into a venv and runs its suite there; last,
# runs across three network namespaces over TCP (scripts/test-multihost.sh, needs root).
# The documentation is built (warnings are errors) and its examples run once the MPICH and
# Open MPI trees exist (scripts/build-docs.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
# LeakSanitizer on, with MPI and its libraries suppressed; hwloc's PCI discovery, which
# MPI_Init loads and unloads again (leaving its leaks no module to be suppressed by), is off.
export LSAN_OPTIONS=suppressions=$(pwd)/tests/support/lsan.supp:print_suppressions=0 HWLOC_COMPONENTS=-pci
jobs=$(nproc)  # each MPI test claims as many processors as it has ranks

# Every build runs every registered rank count, also with more ranks than cores: the test
# programs yield while MPI waits (tests/support/yielding_progress.cpp).
status=0
for config in mpich openmpi asan; do
  echo "=== $config ==="
  ranks="1;2;3;4;7"
  # The benchmarks are built once, in the MPICH tree, so that they keep compiling; the
  # other trees skip them, which saves minutes on a small machine.
  benchmarks=ON
  [ "$config" = mpich ] || benchmarks=OFF
  scripts/build.sh "$config" -DFENTRA_TEST_RANKS="$ranks" -DFENTRA_BUILD_BENCHMARKS=$benchmarks
  # Open MPI jobs started side by side stall each other (seen here: 1.5 s alone, over
  # 100 s next to six others), so its tests run one at a time.
  config_jobs=$jobs
  [ "$config" = openmpi ] && config_jobs=1
  ctest --test-dir "build/$config" --output-on-failure -j "$config_jobs" || status=1
done
# The examples of README.md and docs/ install and run both builds: a few seconds.
echo "=== documentation ==="
scripts/build-docs.sh || status=1
# The Python package as a user installs it: pip into a fresh venv, the pytest suite on it.
echo "=== pip install of the Python package ==="
tests/python/pip_install.sh build/openmpi || status=1
echo "=== side-by-side install ==="
tests/install/side_by_side.sh build/mpich build/openmpi || status=1
# Open MPI's own TCP transport: MPICH over UCX's TCP hangs now and then in MPI_Finalize.
echo "=== across network hosts ==="
scripts/test-multihost.sh build/openmpi </dev/null || status=1
exit $status
