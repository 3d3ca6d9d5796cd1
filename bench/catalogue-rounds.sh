#!/usr/bin/env bash
# fentra-catalogue against the I/O floor in rounds, for a shared machine: each round runs,
# one after another, the floor (bench/catalogue_io_floor, four datasets), the tool with
# HDF5 and FITS output on the default four quantities (the mock catalogue's one column is
# in a group, so FITS output carries nothing by default), and both again carrying the
# input's redshift as a fifth column, every output removed after its run. Ratios are taken within a round;
# the summary gives each ratio's median and range over the rounds, with the load.
#   bench/catalogue-rounds.sh [ROWS] [BUILD] [RANKS ...]
#       (default 100000000, build/mpich, 15 and 4 ranks)
# FENTRA_BENCH_DIR: where the files go (a tmpfs measures the tool rather than the disk's
# write-back; default BUILD/catalogue-benchmark); FENTRA_BENCH_ROUNDS: rounds (default 5);
# FENTRA_BENCH_TOOL_ARGS: options added to every run of the tool (e.g. --threads 2).
# The input is made once and kept; remove it afterwards if the directory is a tmpfs.
set -euo pipefail
cd "$(dirname "$0")/.."

rows=${1:-100000000}
build=${2:-build/mpich}
shift $(($# < 2 ? $# : 2))
rank_counts=("$@")
[ ${#rank_counts[@]} -gt 0 ] || rank_counts=(15 4)
work=${FENTRA_BENCH_DIR:-$build/catalogue-benchmark}
rounds=${FENTRA_BENCH_ROUNDS:-5}
read -r -a tool_args <<< "${FENTRA_BENCH_TOOL_ARGS:-}"
mpiexec=${MPIEXEC:-mpiexec.mpich}
mkdir -p "$work"
input=$work/lightcone.h5
output=$work/rounds-out.h5
fits_output=$work/rounds-out.fits
log=$work/rounds.txt

if [ ! -f "$input" ] || [ "$(/usr/bin/python3 -c "import h5py,sys; print(h5py.File(sys.argv[1])['/lightcone/z'].shape[0])" "$input")" != "$rows" ]; then
  "$mpiexec" -n 4 "$build/mock_catalogue/fentra-mock-catalogue" "$input" --rows "$rows" --seed 1 --overwrite
fi

# Seconds of one run of the tool, from its summary line; the output goes at once.
tool_seconds() {
  local ranks=$1 out=$2
  shift 2
  rm -f "$out"
  "$mpiexec" -n "$ranks" "$build/catalogue/fentra-catalogue" "$input" "$out" --column /lightcone/z \
    "${tool_args[@]}" "$@" | sed -n 's/.* ranks, \([0-9.]*\) s,.*/\1/p'
  rm -f "$out"
}

floor_seconds() {
  "$mpiexec" -n "$1" "$build/bench/catalogue_io_floor" "$input" /lightcone/z "$output" 4 |
    sed -n 's/.* ranks, \([0-9.]*\) s$/\1/p'
  rm -f "$output"
}

load() { cut -d' ' -f1 /proc/loadavg; }

echo "# $(date -u '+%Y-%m-%d %H:%M UTC'), $rows rows, $rounds rounds, $(nproc) cores," \
  "tool options: ${tool_args[*]:-none}" | tee "$log"
echo "# ranks round load floor4 hdf5_4 fits_4 hdf5_5 fits_5" | tee -a "$log"
for round in $(seq "$rounds"); do
  for ranks in "${rank_counts[@]}"; do
    l=$(load)
    f=$(floor_seconds "$ranks")
    h4=$(tool_seconds "$ranks" "$output")
    s4=$(tool_seconds "$ranks" "$fits_output")
    h5=$(tool_seconds "$ranks" "$output" --copy-columns /lightcone/z)
    s5=$(tool_seconds "$ranks" "$fits_output" --copy-columns /lightcone/z)
    echo "$ranks $round $l $f $h4 $s4 $h5 $s5" | tee -a "$log"
  done
done

# Median and range of each ratio over the rounds, per rank count.
/usr/bin/python3 - "$log" <<'EOF'
import statistics, sys
rows = [l.split() for l in open(sys.argv[1]) if not l.startswith("#")]
ratios = [("HDF5/floor", 4, 3), ("FITS/HDF5, 4 columns", 5, 4),
          ("FITS/HDF5, 5 columns", 7, 6), ("HDF5 5 columns/floor", 6, 3)]
for ranks in dict.fromkeys(r[0] for r in rows):
    mine = [[float(x) for x in r] for r in rows if r[0] == ranks]
    loads = [r[2] for r in mine]
    print(f"{ranks} ranks, {len(mine)} rounds, load {min(loads):.1f}-{max(loads):.1f}")
    for name, top, bottom in ratios:
        values = sorted(r[top] / r[bottom] for r in mine)
        print(f"  {name:27s} median {statistics.median(values):.2f}"
              f"  range {values[0]:.2f}-{values[-1]:.2f}")
    for name, column in [("floor", 3), ("HDF5", 4), ("FITS", 5)]:
        seconds = sorted(r[column] for r in mine)
        print(f"  {name:27s} seconds {seconds[0]:.2f}-{seconds[-1]:.2f}"
              f" (median {statistics.median(seconds):.2f})")
EOF
