#!/usr/bin/env bash
# Rows/s of fentra-catalogue on a mock catalogue (default 10^8 rows, 800 MB) at 1, 4 and all
# cores, against the I/O floor measured in the same run: the same collective reads of the
# column and writes of one float64 dataset of the same length with HDF5 alone
# (bench/catalogue_io_floor). Also shown: the floor with four datasets written, the I/O the
# default quantity set of four cannot avoid.
#   bench/catalogue-benchmark.sh [ROWS] [BUILD]      (default 100000000, build/mpich)
# Files go to $FENTRA_BENCH_DIR (default BUILD/catalogue-benchmark); each run's output is
# removed before the next, so the disk holds the catalogue and one output at a time.
set -euo pipefail
cd "$(dirname "$0")/.."

rows=${1:-100000000}
build=${2:-build/mpich}
work=${FENTRA_BENCH_DIR:-$build/catalogue-benchmark}
mpiexec=${MPIEXEC:-mpiexec.mpich}
cores=$(nproc)
mkdir -p "$work"
input=$work/lightcone.h5
output=$work/out.h5

if [ ! -f "$input" ] || [ "$(/usr/bin/python3 -c "import h5py,sys; print(h5py.File(sys.argv[1])['/lightcone/z'].shape[0])" "$input")" != "$rows" ]; then
  "$mpiexec" -n 4 "$build/mock_catalogue/fentra-mock-catalogue" "$input" --rows "$rows" --seed 1 --overwrite
fi

# Seconds of the tool's own summary line ("..., S s, ...").
tool_seconds() {
  "$mpiexec" -n "$1" "$build/catalogue/fentra-catalogue" "$input" "$output" --column /lightcone/z \
    --overwrite "${@:2}" | sed -n 's/.* ranks, \([0-9.]*\) s,.*/\1/p'
  rm -f "$output"
}

floor_seconds() {
  "$mpiexec" -n "$1" "$build/bench/catalogue_io_floor" "$input" /lightcone/z "$output" "$2" |
    sed -n 's/.* ranks, \([0-9.]*\) s$/\1/p'
}

# The best of two runs: the machine may be shared, and the first run warms the page cache.
best() { "$@" > "$work/t1"; "$@" > "$work/t2"; sort -g "$work/t1" "$work/t2" | head -1; }

echo "catalogue benchmark: $rows rows, $(date -u '+%Y-%m-%d %H:%M UTC'), $cores cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%6s %10s %10s %10s %10s %10s %12s %9s %9s\n' ranks floor1_s floor4_s precise_s table_s \
  'rows/s' 'table rows/s' 'p/floor1' 't/floor1'
for ranks in 1 4 "$cores"; do
  f1=$(best floor_seconds "$ranks" 1)
  f4=$(best floor_seconds "$ranks" 4)
  p=$(best tool_seconds "$ranks" --method precise)
  t=$(best tool_seconds "$ranks" --method table)
  awk -v r="$ranks" -v n="$rows" -v f1="$f1" -v f4="$f4" -v p="$p" -v t="$t" 'BEGIN {
    printf "%6d %10.2f %10.2f %10.2f %10.2f %10.3g %12.3g %9.2f %9.2f   (vs floor4: %.2f %.2f)\n",
      r, f1, f4, p, t, n / p, n / t, p / f1, t / f1, p / f4, t / f4 }'
done
rm -f "$work/t1" "$work/t2"
