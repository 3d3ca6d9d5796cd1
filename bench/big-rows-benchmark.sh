#!/usr/bin/env bash
# fentra-catalogue past 2^31 rows: converts a catalogue of 2^31 + 1000 rows (default) on 8
# ranks (default) with the comoving distance, the Cartesian positions (--positions) and a
# carried uint32 id column from a group, into a FITS table and then into an HDF5 file. FORM
# vector (default) reads RA and Dec as one (N, 2) dataset and writes the positions as one
# (N, 3) column (--positions-as-vector; FITS 3E); FORM columns reads two 1-D columns and
# writes x, y, z. Each output is checked
# each (bench/big_rows_check.py): rows 0, 2^31 - 1, 2^31, the last and 1000 random ones
# against astropy, and the whole id column against the row numbers. Last, the I/O floor of
# the same run (bench/catalogue_io_floor: HDF5 alone reading the redshifts and writing two
# float64 datasets), compared per byte written. Not part of CI: it needs about 45 GB of disk.
#   bench/big-rows-benchmark.sh [ROWS] [RANKS] [BUILD] [FORM]
#       (default 2147484648, 8, build/mpich, vector)
# The columns are float32 (--float32) and the id 4 bytes: 20 bytes a row, 42.9 GB for the
# default rows (float64 columns would take 36 bytes a row, 77.3 GB). The input is small
# (bench/big_rows_input.py: about 0.9 GB of deflated chunks). Before writing, the script
# computes the output's size and stops unless the disk keeps $FENTRA_BIG_ROWS_MARGIN_GB
# (default 15) free beside it: the machine may be shared. The disk holds one output at a
# time. Files go to $FENTRA_BIG_ROWS_DIR (default BUILD/big-rows, not tmpfs) and are removed
# at the end, on failure too.
# Prints for each output its size, the wall time and rows/s (the tool's own and the whole
# mpiexec's), the peak memory of the largest rank, the load before, during (the highest
# 1-minute load sampled every 10 s) and after, and the checks.
set -euo pipefail
cd "$(dirname "$0")/.."

rows=${1:-2147484648}
ranks=${2:-8}
build=${3:-build/mpich}
form=${4:-vector}
case "$form" in
  vector) positions=(--positions /catalogue/radec --positions-as-vector position) ;;
  columns) positions=(--positions "/catalogue/ra,/catalogue/dec") ;;
  *) echo "FORM: vector or columns, not '$form'" >&2; exit 2 ;;
esac
work=${FENTRA_BIG_ROWS_DIR:-$build/big-rows}
margin_gb=${FENTRA_BIG_ROWS_MARGIN_GB:-15}
# MPIEXEC may hold words of its own (mpiexec.openmpi --oversubscribe).
read -r -a mpiexec <<< "${MPIEXEC:-mpiexec.mpich}"
row_bytes=20               # comoving, x, y, z as float32 and the uint32 id
metadata_bytes=1000000     # far above the FITS headers' and the HDF5 metadata's few kB
mkdir -p "$work"
input=$work/big-rows-input.h5
output=$work/big-rows.fits
hdf5_output=$work/big-rows.h5
floor_output=$work/big-rows-floor.h5
loads=$work/big-rows-load.txt
sampler=

cleanup() {
  if [ -n "$sampler" ]; then kill "$sampler" 2>/dev/null || true; fi
  rm -f "$input" "$output" "$hdf5_output" "$floor_output" "$loads" "$work/tool.txt" \
    "$work/time.txt" "$work"/seconds-*
}
trap cleanup EXIT
trap 'exit 130' INT TERM

load() { cut -d' ' -f1-3 /proc/loadavg; }
gigabytes() { awk -v b="$1" 'BEGIN { printf "%.2f GB", b / 1e9 }'; }

need=$(( rows * row_bytes + metadata_bytes ))
free=$(df --output=avail -B1 "$work" | tail -1)
echo "big rows: $rows rows, $ranks ranks, $form form, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores," \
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

# One conversion into OUTPUT, timed; its figures, then the checks; OUTPUT removed after.
convert_and_check() {
  local out=$1
  (while sleep 10; do load; done) > "$loads" &
  sampler=$!
  echo "== $(basename "$out"): load before $(load)"
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f '%M' -o "$work/time.txt" \
    "${mpiexec[@]}" -n "$ranks" "$build/catalogue/fentra-catalogue" "$input" "$out" \
    --column /catalogue/z "${positions[@]}" --quantities comoving \
    --units Mpc --float32 --copy-columns /catalogue/id > "$work/tool.txt"
  end=$(date +%s.%N)
  kill "$sampler"; sampler=
  cat "$work/tool.txt"
  local wall tool size
  wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')
  tool=$(sed -n 's/.* ranks, \([0-9.]*\) s,.*/\1/p' "$work/tool.txt")
  size=$(stat -c %s "$out")
  echo "output: $size bytes ($(gigabytes "$size")), $(( size - rows * row_bytes )) bytes beside the rows"
  awk -v n="$rows" -v w="$wall" -v t="$tool" -v s="$size" 'BEGIN {
    printf "wall %.1f s (mpiexec), %.3g rows/s, %.2f GB/s; the tool'"'"'s own %.1f s, %.3g rows/s\n",
      w, n / w, s / w / 1e9, t, n / t }'
  echo "$tool" > "$work/seconds-$(basename "$out")"
  echo "peak memory of the largest rank: $(( $(cat "$work/time.txt") / 1024 )) MiB"
  local during
  during=$(sort -g "$loads" | tail -1 | cut -d' ' -f1)
  echo "load during (highest 1-minute load sampled): ${during:-none sampled}, after: $(load)"
  /usr/bin/python3 bench/big_rows_check.py "$out" "$input" "$rows"
  rm -f "$out"
}

convert_and_check "$output"
convert_and_check "$hdf5_output"
# The I/O floor: HDF5 alone reading the redshifts and writing two float64 datasets (16 bytes
# a row against the tool's 20), compared per byte.
floor=$("${mpiexec[@]}" -n "$ranks" "$build/bench/catalogue_io_floor" "$input" /catalogue/z \
  "$floor_output" 2 | sed -n 's/.* ranks, \([0-9.]*\) s$/\1/p')
fits_s=$(cat "$work/seconds-$(basename "$output")")
hdf5_s=$(cat "$work/seconds-$(basename "$hdf5_output")")
awk -v f="$floor" -v a="$fits_s" -v b="$hdf5_s" -v n="$rows" -v r="$row_bytes" 'BEGIN {
  printf "== floor: %.1f s for 16 bytes a row, %.2f GB/s; same run, per byte: FITS %.2f, HDF5 %.2f times the floor; FITS/HDF5 %.2f\n",
    f, n * 16 / f / 1e9, a / (f * r / 16), b / (f * r / 16), a / b }'
echo "load at the end: $(load)"
