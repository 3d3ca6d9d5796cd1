#!/usr/bin/env bash
# Installs the MPICH and the Open MPI builds into one scratch prefix and checks what a host
# program meets there:
#   - each flavour's files are in place, and the plain names stand for the MPICH build;
#   - a consumer with the matching MPI builds and runs, through pkg-config and through
#     CMake, for both flavours and for the default names;
#   - a CMake consumer whose MPI is the other one stops at configure time, naming both;
#   - code compiled against the other MPI's mpi.h with the build's definition stops at
#     compile time;
#   - a program that mixes the two MPIs anyway (linked by hand, as the plain wrappers
#     allow) stops at its first collective call with one line per rank, and does not crash.
# usage: tests/install/side_by_side.sh MPICH_BUILD_DIR OPENMPI_BUILD_DIR
set -euo pipefail
mpich_build=$(realpath "$1")
openmpi_build=$(realpath "$2")
source_dir=$(realpath "$(dirname "$0")")/consumer

run_timeout=120  # seconds for any one configure, build or MPI run
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 OMPI_MCA_osc=ucx
mpiexec_flags_openmpi=(--oversubscribe)
mpiexec_flags_mpich=()
other_flavour_mpich=openmpi
other_flavour_openmpi=mpich
mixed_mpi_status=78  # fentra_mixed_mpi_exit_status

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0

pass() { echo "ok:   $*"; }
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
bounded() { timeout --kill-after=10 "$run_timeout" "$@"; }

mpirun_of() {  # mpirun_of FLAVOUR RANKS PROGRAM
  local flags_name="mpiexec_flags_$1[@]"
  bounded "mpiexec.$1" -n "$2" "${!flags_name}" "$3"
}

check_runs() {  # check_runs LABEL FLAVOUR PROGRAM
  local out
  if out=$(mpirun_of "$2" 2 "$3" 2>&1) && grep -q "consumer ok" <<<"$out"; then
    pass "$1"
  else
    fail "$1"; echo "$out" | tail -20
  fi
}

cmake_consumer() {  # cmake_consumer DIR PACKAGE [cmake args...]
  local dir=$1 package=$2
  shift 2
  bounded cmake -S "$source_dir" -B "$dir" -DCMAKE_PREFIX_PATH="$prefix" \
    -DFENTRA_PACKAGE="$package" "$@" >"$dir.log" 2>&1 &&
    bounded cmake --build "$dir" >>"$dir.log" 2>&1
}

# ---- install both into one prefix ----
cmake --install "$mpich_build" --prefix "$prefix" >/dev/null
cmake --install "$openmpi_build" --prefix "$prefix" >/dev/null
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig

for f in mpich openmpi; do
  for file in lib/fentracosmology/$f/libfentracosmology.so.0 lib/fentracosmology/$f/libfentrahost.so.0 \
              lib/pkgconfig/fentracosmology-$f.pc \
              lib/cmake/FentraCosmology-$f/FentraCosmology-${f}Config.cmake; do
    [ -e "$prefix/$file" ] && pass "installed $file" || fail "not installed: $file"
  done
done
for file in include/fentracosmology/fentracosmology.h lib/pkgconfig/fentracosmology.pc \
            lib/cmake/FentraCosmology/FentraCosmologyConfig.cmake; do
  [ -e "$prefix/$file" ] && pass "installed $file" || fail "not installed: $file"
done
# The flavours' libraries are different files: neither build overwrote the other's.
if cmp -s "$prefix/lib/fentracosmology/mpich/libfentracosmology.so.0" \
          "$prefix/lib/fentracosmology/openmpi/libfentracosmology.so.0"; then
  fail "the two flavours installed the same library"
fi
for f in mpich openmpi; do
  requires=$(pkg-config --print-requires "fentracosmology-$f")
  expected=mpich; [ $f = openmpi ] && expected=ompi
  [ "$requires" = "$expected" ] && pass "fentracosmology-$f requires $expected" \
                                || fail "fentracosmology-$f requires '$requires', not $expected"
done
[ "$(pkg-config --print-requires fentracosmology)" = fentracosmology-mpich ] &&
  pass "fentracosmology is the MPICH build" || fail "fentracosmology does not stand for fentracosmology-mpich"

# Programs installed per flavour: bin/NAME.<flavour> for both, bin/NAME for MPICH; each runs
# with its own flavour's MPI and, where it uses the library, loads that flavour's build.
mpi_library_mpich=libmpich.so
mpi_library_openmpi=libmpi.so
loads_flavour() {  # loads_flavour FLAVOUR LDD_OUTPUT
  local own="mpi_library_$1" other_flavour="other_flavour_$1"
  local other="mpi_library_${!other_flavour}"
  grep -q "${!own}" <<<"$2" && ! grep -q "${!other}" <<<"$2" &&
    { ! grep -q "libfentracosmology.so" <<<"$2" ||
      grep -q "lib/fentracosmology/$1/libfentracosmology.so.0" <<<"$2"; }
}
for link in "$prefix"/bin/*.mpich; do
  [ -e "$link" ] || { fail "no program installed as bin/NAME.mpich"; break; }
  name=$(basename "$link" .mpich)
  for program in "$name.mpich" "$name.openmpi" "$name"; do
    libs=$(ldd "$prefix/bin/$program" 2>&1 || true)
    flavour=mpich; [ "$program" = "$name.openmpi" ] && flavour=openmpi
    if [ -x "$prefix/bin/$program" ] && ! grep -q "not found" <<<"$libs" &&
       loads_flavour "$flavour" "$libs"; then
      pass "bin/$program loads the $flavour libraries"
    else
      fail "bin/$program does not load the $flavour libraries"; echo "$libs"
    fi
  done
done

# ---- matching consumers ----
for f in mpich openmpi; do
  bounded "mpicxx.$f" "$source_dir/main.cpp" $(pkg-config --cflags --libs "fentracosmology-$f") \
    -o "$work/pkgconfig-$f" && check_runs "pkg-config fentracosmology-$f with mpicxx.$f" $f "$work/pkgconfig-$f" ||
    fail "pkg-config fentracosmology-$f with mpicxx.$f does not build"
  cmake_consumer "$work/cmake-$f" "FentraCosmology-$f" -DMPI_CXX_COMPILER="mpicxx.$f" &&
    check_runs "find_package(FentraCosmology-$f) with mpicxx.$f" $f "$work/cmake-$f/consumer" ||
    { fail "find_package(FentraCosmology-$f) with mpicxx.$f does not build"; tail -20 "$work/cmake-$f.log"; }
  # With no MPI chosen, the package finds its own.
  cmake_consumer "$work/cmake-own-$f" "FentraCosmology-$f" &&
    check_runs "find_package(FentraCosmology-$f) finds its MPI" $f "$work/cmake-own-$f/consumer" ||
    { fail "find_package(FentraCosmology-$f) without an MPI chosen"; tail -20 "$work/cmake-own-$f.log"; }
done
bounded mpicxx.mpich "$source_dir/main.cpp" $(pkg-config --cflags --libs fentracosmology) -o "$work/pkgconfig-default" &&
  check_runs "pkg-config fentracosmology with mpicxx.mpich" mpich "$work/pkgconfig-default" ||
  fail "pkg-config fentracosmology with mpicxx.mpich does not build"
cmake_consumer "$work/cmake-default" FentraCosmology &&
  check_runs "find_package(FentraCosmology) without an MPI chosen" mpich "$work/cmake-default/consumer" ||
  { fail "find_package(FentraCosmology) without an MPI chosen"; tail -20 "$work/cmake-default.log"; }

# ---- a CMake consumer with the other MPI stops at configure time, naming both ----
expect_configure_error() {  # LABEL PACKAGE CONSUMER_FLAVOUR PATTERN [cmake args...]
  local label=$1 package=$2 consumer=$3 pattern=$4 dir=$work/mismatch-$RANDOM
  shift 4
  if bounded cmake -S "$source_dir" -B "$dir" -DCMAKE_PREFIX_PATH="$prefix" \
       -DFENTRA_PACKAGE="$package" "$@" >"$dir.log" 2>&1; then
    fail "$label: configured"
  elif [ "$(grep -c "CMake Error" "$dir.log")" -eq 1 ] && tr -s ' \n' ' ' <"$dir.log" | grep -q "$pattern"; then
    pass "$label"
  else
    fail "$label: not the one clear message"; cat "$dir.log"
  fi
}
for package in FentraCosmology-mpich FentraCosmology; do
  expect_configure_error "$package with mpicxx.openmpi" $package openmpi \
    "was built with MPICH, but this project uses Open MPI" -DMPI_CXX_COMPILER=mpicxx.openmpi
done
expect_configure_error "FentraCosmology-mpich compiled by mpicxx.openmpi" FentraCosmology-mpich openmpi \
  "was built with MPICH, but this project uses Open MPI" -DCMAKE_CXX_COMPILER=mpicxx.openmpi
expect_configure_error "FentraCosmology-openmpi with mpicxx.mpich" FentraCosmology-openmpi mpich \
  "was built with Open MPI, but this project uses MPICH" -DMPI_CXX_COMPILER=mpicxx.mpich

# ---- compile time: the other MPI's mpi.h with the build's definition ----
for f in mpich openmpi; do
  other_name="other_flavour_$f"; other=${!other_name}
  definition=$(pkg-config --cflags-only-other "fentracosmology-$f" | grep -o -- '-DFENTRA_LIBRARY_MPI_[A-Z]*')
  if out=$(bounded "mpicxx.$other" -fsyntax-only -std=c++17 -I"$prefix/include/fentracosmology" \
             "$definition" "$source_dir/main.cpp" 2>&1); then
    fail "mpi.h of $other compiles against the $f build"
  elif grep -q "libfentracosmology was built with" <<<"$out"; then
    pass "mpi.h of $other against the $f build stops at compile time"
  else
    fail "mpi.h of $other against the $f build: not the library's message"; echo "$out" | head
  fi
done

# ---- run time: a program that mixes the MPIs stops at its first collective call ----
for f in mpich openmpi; do
  other_name="other_flavour_$f"; other=${!other_name}
  libdir=$prefix/lib/fentracosmology/$f
  bounded "mpicxx.$other" -std=c++17 "$source_dir/main.cpp" -I"$prefix/include/fentracosmology" \
    -L"$libdir" -Wl,-rpath,"$libdir" -lfentracosmology -lfentrahost -o "$work/mixed-$f"
  for launcher in mpich openmpi; do
    label="$f library in an $other program under mpiexec.$launcher"
    set +e
    out=$(mpirun_of $launcher 2 "$work/mixed-$f" 2>&1)
    status=$?
    set -e
    lines=$(grep -c "^ERROR in fentracosmology: built with" <<<"$out" || true)
    # Hydra passes the ranks' status on; Open MPI's mpiexec names it in its report.
    if [ "$lines" -ge 1 ] && ! grep -qiE "segmentation|signal 11|SIGSEGV" <<<"$out" &&
       { [ "$status" -eq "$mixed_mpi_status" ] ||
         { [ "$status" -ne 0 ] && grep -qE "Exit code: +$mixed_mpi_status" <<<"$out"; }; }; then
      pass "$label stops with the message"
    else
      fail "$label (status $status)"; echo "$out" | tail -20
    fi
  done
done

# ---- the Python package, installed with the Open MPI build, loads its own library ----
if [ -d "$prefix/lib/python3/dist-packages/fentracosmology" ]; then
  if out=$(cd "$work" && PYTHONPATH="$prefix/lib/python3/dist-packages" bounded /usr/bin/python3 -c '
import fentracosmology as fc
d = fc.Cosmology(omega_m=0.3, omega_lambda=0.7).comoving_distance(1.0)
assert 2300.0 < d < 2400.0, d  # Mpc/h for z = 1
print("python ok", fc.__file__)' 2>&1) && grep -q "python ok $prefix" <<<"$out"; then
    pass "installed Python package imports from the prefix and computes"
  else
    fail "installed Python package"; echo "$out" | tail -20
  fi
else
  fail "not installed: lib/python3/dist-packages/fentracosmology"
fi

echo "side-by-side install: $failures failure(s)"
[ "$failures" -eq 0 ]
