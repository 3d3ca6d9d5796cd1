#!/usr/bin/env bash
# Builds the library (Release) and measures the cosmology operations against the speed of
# memory at 1, 4 and all cores: strong scaling (a fixed total) and weak scaling (a fixed
# count per rank). Prints a table per operation and rank count, compares with astropy's
# comoving_distance when Debian's python3 has it, and writes bench/scaling.png.
#
#   bench/run-benchmarks.sh [mpich|openmpi]
#
# Environment: FENTRA_BENCH_PER_RANK (weak scaling count per rank, default 4000000),
# FENTRA_BENCH_TOTAL (strong scaling total, default 16000000), FENTRA_BENCH_REPEAT
# (calls per measurement, default 7), FENTRA_BENCH_JOBS (build jobs, default 4).
# Figures on a machine that runs other work are noisy: compare ratios within one run.
set -euo pipefail
cd "$(dirname "$0")/.."

mpi=${1:-mpich}
case "$mpi" in
  mpich) flags=() ;;
  openmpi)
    export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 OMPI_MCA_osc=ucx
    flags=(--oversubscribe) ;;
  *) echo "usage: $0 [mpich|openmpi]" >&2; exit 2 ;;
esac
per_rank=${FENTRA_BENCH_PER_RANK:-4000000}
total=${FENTRA_BENCH_TOTAL:-16000000}
repeat=${FENTRA_BENCH_REPEAT:-7}
python=/usr/bin/python3
build="build/bench-$mpi"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DFENTRA_BUILD_TESTS=OFF \
  -DFENTRA_BUILD_EXAMPLES=OFF -DMPI_CXX_COMPILER="/usr/bin/mpicxx.$mpi" \
  -DMPIEXEC_EXECUTABLE="/usr/bin/mpiexec.$mpi" >/dev/null
cmake --build "$build" -j "${FENTRA_BENCH_JOBS:-4}" --target bench_memory_speed >/dev/null

cores=$(nproc)
rank_counts=(1 4)
[ "$cores" -gt 4 ] && rank_counts+=("$cores")

results=$(mktemp)
trap 'rm -f "$results"' EXIT
for mode in strong weak; do
  for k in "${rank_counts[@]}"; do
    n=$total
    [ "$mode" = weak ] && n=$((per_rank * k))
    echo "running $mode scaling on $k ranks ($n elements)" >&2
    "/usr/bin/mpiexec.$mpi" -n "$k" "${flags[@]}" "$build/bench/bench_memory_speed" "$n" "$repeat" \
      | sed "s/^RESULT /RESULT mode=$mode /" >>"$results"
  done
done
"$python" bench/astropy_rate.py >>"$results" || true

echo "libfentracosmology on $mpi, $cores cores ($(date -u +%Y-%m-%d))"
"$python" bench/report_scaling.py "$results" bench/scaling.png
