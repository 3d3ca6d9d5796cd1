#!/usr/bin/env bash
# fentra-catalogue past 2^31 rows: converts a catalogue of 2^31 + 1000 rows (default) on 8
# ranks (default) into a FITS table with the comoving distance, the Cartesian positions
# x, y, z (--positions) and a carried uint32 id column, then checks rows 0, 2^31 - 1, 2^31,
# the last and 1000 random ones against astropy and the whole id column against the row
# numbers (bench/big_rows_check.py). Not part of CI: it needs about 45 GB of disk.
#   bench/big-rows-benchmark.sh [ROWS] [RANKS] [BUILD]
#       (default 2147484648, 8, build/mpich)
# The columns are float32 (--float32) and the id 4 bytes: 20 bytes a row, 42.9 GB for the
# default rows (float64 columns would take 36 bytes a row, 77.3 GB). The input is small
# (bench/big_rows_input.py: about 0.9 GB of deflated chunks). Before writing, the script
# computes the output's size and stops unless the disk keeps $FENTRA_BIG_ROWS_MARGIN_GB
# (default 15) free beside it: the machine may be shared. Files go to $FENTRA_BIG_ROWS_DIR
# (default BUILD/big-rows, not tmpfs) and are removed at the end, on failure too.
# Prints the sizes, the wall time and rows/s (the tool's own and the whole mpiexec), the
# peak memory of the largest rank, the load before, during (the highest 1-minute load
# sampled every 10 s) and after, and the checks.
set -euo pipefail
cd "$(dirname "$0")/.."

rows=${1:-2147484648}
ranks=${2:-8}
build=${3:-build/mpich}
work=${FENTRA_BIG_ROWS_DIR:-$build/big-rows}
margin_gb=${FENTRA_BIG_ROWS_MARGIN_GB:-15}
mpiexec=${MPIEXEC:-mpiexec.mpich}
row_bytes=20          # comoving, x, y, z as float32 and the uint32 id
fits_block=2880       # FITS data end on a whole block; the header takes a few
header_blocks=4       # an upper bound on the primary HDU and the table's header
mkdir -p "$work"
input=$work/big-rows-input.h5
output=$work/big-rows.fits
loads=$work/big-rows-load.txt
sampler=

cleanup() {
  if [ -n "$sampler" ]; then kill "$sampler" 2>/dev/null || true; fi
  rm -f "$input" "$output" "$loads" "$work/tool.txt" "$work/time.txt"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

load() { cut -d' ' -f1-3 /proc/loadavg; }
gigabytes() { awk -v b="$1" 'BEGIN { printf "%.2f GB", b / 1e9 }'; }

data_bytes=$(( (rows * row_bytes + fits_block - 1) / fits_block * fits_block ))
need=$(( data_bytes + header_blocks * fits_block ))
free=$(df --output=avail -B1 "$work" | tail -1)
echo "big rows: $rows rows, $ranks ranks, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores," \
  "load $(load)"
echo "output: $row_bytes bytes a row, at most $(gigabytes "$need"); free on disk $(gigabytes "$free")"
if [ $(( need + margin_gb * 1000000000 )) -gt "$free" ]; then
  echo "does not fit: the output needs $(gigabytes "$need") and ${margin_gb} GB must stay free" >&2
  exit 1
fi

start=$(date +%s.%N)
/usr/bin/python3 bench/big_rows_input.py "$input" "$rows"
end=$(date +%s.%N)
echo "input: $(gigabytes "$(stat -c %s "$input")") written in" \
  "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }') s"

(while sleep 10; do load; done) > "$loads" &
sampler=$!
echo "load before the run: $(load)"
start=$(date +%s.%N)
/usr/bin/time -f '%M' -o "$work/time.txt" \
  "$mpiexec" -n "$ranks" "$build/catalogue/fentra-catalogue" "$input" "$output" \
  --column /catalogue/z --positions /catalogue/ra,/catalogue/dec --quantities comoving \
  --units Mpc --float32 --copy-columns /catalogue/id > "$work/tool.txt"
end=$(date +%s.%N)
kill "$sampler"; sampler=
cat "$work/tool.txt"
wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')
tool=$(sed -n 's/.* ranks, \([0-9.]*\) s,.*/\1/p' "$work/tool.txt")
size=$(stat -c %s "$output")
echo "output: $size bytes ($(gigabytes "$size")), $(( size - data_bytes )) bytes of headers"
awk -v n="$rows" -v w="$wall" -v t="$tool" -v s="$size" 'BEGIN {
  printf "wall %.1f s (mpiexec), %.3g rows/s, %.2f GB/s; the tool'"'"'s own %.1f s, %.3g rows/s\n",
    w, n / w, s / w / 1e9, t, n / t }'
echo "peak memory of the largest rank: $(( $(cat "$work/time.txt") / 1024 )) MiB"
echo "load during the run (highest 1-minute load sampled): $(sort -g "$loads" | tail -1 | cut -d' ' -f1)"
echo "load after the run: $(load)"
/usr/bin/python3 bench/big_rows_check.py "$output" "$input" "$rows"
