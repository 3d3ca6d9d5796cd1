#!/usr/bin/env bash
# Rows/s of fentra-catalogue on a mock catalogue (default 10^8 rows, 800 MB) at 1, 4 and all
# cores, against the I/O floor measured in the same run: the same independent reads of the
# column and writes of as many float64 datasets of the same length with HDF5 alone
# (bench/catalogue_io_floor). Two quantity sets, four datasets each: the default
# (comoving, angular_diameter, luminosity, growth) and every distance (comoving,
# comoving_over_1pz, angular_diameter, luminosity). Also the table method and FITS output
# (every rank writing its rows) on the default set, and a plot of rows/s against ranks with
# the floor (bench/catalogue_plot.py).
#   bench/catalogue-benchmark.sh [ROWS] [BUILD] [PLOT]
#       (default 100000000, build/mpich, BUILD/catalogue-benchmark/catalogue.png)
# Files go to $FENTRA_BENCH_DIR (default BUILD/catalogue-benchmark); each run's output is
# removed before the next, so the disk holds the catalogue and one output at a time.
# Each figure is the best of $FENTRA_BENCH_REPEATS runs (default 2): the machine may be
# shared, and the first run warms the page cache; compare the ratios, which come from the
# same run.
set -euo pipefail
cd "$(dirname "$0")/.."

rows=${1:-100000000}
build=${2:-build/mpich}
work=${FENTRA_BENCH_DIR:-$build/catalogue-benchmark}
plot=${3:-$work/catalogue.png}
mpiexec=${MPIEXEC:-mpiexec.mpich}
cores=$(nproc)
mkdir -p "$work"
input=$work/lightcone.h5
output=$work/out.h5
fits_output=$work/out.fits
results=$work/results.txt
distances=comoving,comoving_over_1pz,angular_diameter,luminosity

if [ ! -f "$input" ] || [ "$(/usr/bin/python3 -c "import h5py,sys; print(h5py.File(sys.argv[1])['/lightcone/z'].shape[0])" "$input")" != "$rows" ]; then
  "$mpiexec" -n 4 "$build/mock_catalogue/fentra-mock-catalogue" "$input" --rows "$rows" --seed 1 --overwrite
fi

# Seconds of the tool's own summary line ("..., S s, ..."); OUT=path picks the output.
tool_seconds() {
  local out=${OUT:-$output}
  rm -f "$out"
  "$mpiexec" -n "$1" "$build/catalogue/fentra-catalogue" "$input" "$out" --column /lightcone/z \
    "${@:2}" | sed -n 's/.* ranks, \([0-9.]*\) s,.*/\1/p'
  rm -f "$out"
}

floor_seconds() {
  "$mpiexec" -n "$1" "$build/bench/catalogue_io_floor" "$input" /lightcone/z "$output" "$2" |
    sed -n 's/.* ranks, \([0-9.]*\) s$/\1/p'
}

repeats=${FENTRA_BENCH_REPEATS:-2}
best() {
  : > "$work/times"
  for _ in $(seq "$repeats"); do "$@" >> "$work/times"; done
  sort -g "$work/times" | head -1
}

heading="catalogue benchmark: $rows rows, best of $repeats, $(date -u '+%Y-%m-%d %H:%M UTC'), $cores cores"
heading="$heading, load $(cut -d' ' -f1-3 /proc/loadavg)"
{
  echo "# $heading"
  echo "# ranks floor4_s default_s distances_s table_s fits_s"
} > "$results"
echo "$heading"
printf '%6s %9s %10s %11s %8s %8s %12s %12s %10s %12s %9s %9s\n' ranks floor4_s default_s \
  distances_s table_s fits_s 'default r/s' 'distances r/s' 'default/fl' 'distances/fl' \
  'table/fl' 'fits/fl'
for ranks in 1 4 "$cores"; do
  f=$(best floor_seconds "$ranks" 4)
  d=$(best tool_seconds "$ranks")
  a=$(best tool_seconds "$ranks" --quantities "$distances")
  t=$(best tool_seconds "$ranks" --method table)
  s=$(OUT=$fits_output best tool_seconds "$ranks")
  echo "$ranks $f $d $a $t $s" >> "$results"
  awk -v r="$ranks" -v n="$rows" -v f="$f" -v d="$d" -v a="$a" -v t="$t" -v s="$s" 'BEGIN {
    printf "%6d %9.3f %10.3f %11.3f %8.3f %8.3f %12.3g %12.3g %10.2f %12.2f %9.2f %9.2f\n",
      r, f, d, a, t, s, n / d, n / a, d / f, a / f, t / f, s / f }'
done
echo "load afterwards: $(cut -d' ' -f1-3 /proc/loadavg)"
rm -f "$work/times"
/usr/bin/python3 bench/catalogue_plot.py "$results" "$rows" "$plot" && echo "plot: $plot"
