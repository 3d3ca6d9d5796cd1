#!/usr/bin/env bash
# Configures and builds one of the project's build trees:
#   scripts/build.sh mpich     build/mpich    (default: MPICH)
#   scripts/build.sh openmpi   build/openmpi  (Open MPI)
#   scripts/build.sh asan      build/asan     (MPICH, AddressSanitizer + UndefinedBehaviorSanitizer)
# Further arguments go to cmake, e.g. -DFENTRA_TEST_RANKS="1;3;4". FENTRA_BUILD_JOBS caps the
# parallel compile jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."

config=${1:-mpich}
case "$config" in
  mpich)   mpi=mpich;   extra=() ;;
  openmpi) mpi=openmpi; extra=() ;;
  asan)    mpi=mpich;   extra=(-DFENTRA_SANITIZE=ON) ;;
  *) echo "usage: $0 [mpich|openmpi|asan]" >&2; exit 2 ;;
esac

# Both MPI implementations are installed side by side; name the one to use explicitly.
cmake -S . -B "build/$config" \
  -DMPI_CXX_COMPILER="/usr/bin/mpicxx.$mpi" \
  -DMPIEXEC_EXECUTABLE="/usr/bin/mpiexec.$mpi" \
  "${extra[@]}" "${@:2}" >/dev/null
cmake --build "build/$config" -j "${FENTRA_BUILD_JOBS:-$(nproc)}"
