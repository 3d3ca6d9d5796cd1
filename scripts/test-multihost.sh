#!/usr/bin/env bash
# Runs the library across network hosts, as clusters use it: ranks on different hosts that
# talk over TCP only, with no shared memory. The hosts are three network namespaces on one
# bridge, with addresses of their own in the benchmarking range (198.18.0.0/15), so that the
# traffic stays between them. The MPI launcher starts the ranks through a script that enters
# a namespace instead of logging in with ssh (scripts/multihost-launcher.sh).
#
# For the example, the transfer, sum and cosmology test binaries and the catalogue tool
# (on a catalogue in a folder every host sees): one run on a single host (6 ranks, TCP
# only) and one run over the three hosts (2 ranks each); both must pass and give the same
# results (for the tool: the same bits in every output dataset). Every run is bounded in time; namespaces, bridge and processes
# are removed on any exit. Needs root (ip netns).
#
# usage: scripts/test-multihost.sh [BUILD_DIR]
#   FENTRA_MULTIHOST_MPI=openmpi (default; BUILD_DIR defaults to build/openmpi): Open MPI's
#     own TCP transport (pml ob1, btl tcp,self), one-sided calls through osc pt2pt over it.
#     What CI runs.
#   FENTRA_MULTIHOST_MPI=mpich (BUILD_DIR defaults to build/mpich): MPICH's Hydra with UCX over
#     TCP. Its MPI_Finalize hangs now and then (docs/across_hosts.md); kept to
#     reproduce that, not run by CI.
#   FENTRA_MULTIHOST_TIMEOUT: seconds for one MPI run (default 180).
set -euo pipefail
cd "$(dirname "$0")/.."
mpi=${FENTRA_MULTIHOST_MPI:-openmpi}
case $mpi in
  openmpi|mpich) ;;
  *) echo "test-multihost: FENTRA_MULTIHOST_MPI must be openmpi or mpich, not $mpi" >&2; exit 2 ;;
esac
build=$(realpath "${1:-build/$mpi}")
launcher=$PWD/scripts/multihost-launcher.sh

run_timeout=${FENTRA_MULTIHOST_TIMEOUT:-180}  # seconds for one MPI run (ample on 2 cores)
kill_grace=10             # seconds between the TERM and the KILL of a run out of time
cleanup_polls=50          # tenths of a second to wait for killed processes to go
ranks_per_host=2
example_redshifts=20000
catalogue_rows=50000
tag=fmh$$                 # names of this run's namespaces and links
bridge=${tag}br
iface=fentra0             # each host's interface on the bridge
subnet=198.18.71
hosts=(1 2 3)             # host i is namespace ${tag}h$i at $subnet.$i
ranks=$((ranks_per_host * ${#hosts[@]}))

running=""               # the timeout process of the MPI run under way
work=$(mktemp -d)
export FENTRA_MULTIHOST_MAP=$work/hosts
export FENTRA_MULTIHOST_TMP=$work  # each host gets its own temporary folder below it

cleanup() {
  local status=$?
  trap - EXIT INT TERM
  [ -n "$running" ] && kill "$running" 2>/dev/null || true
  for i in "${hosts[@]}"; do
    local ns=${tag}h$i
    if ip netns list | grep -qw "$ns"; then
      local pids
      pids=$(ip netns pids "$ns" 2>/dev/null || true)
      [ -n "$pids" ] && kill -9 $pids 2>/dev/null || true
      for _ in $(seq "$cleanup_polls"); do  # until they are gone, so that nothing outlives the script
        [ -z "$(ip netns pids "$ns" 2>/dev/null)" ] && break
        sleep 0.1
      done
      ip netns delete "$ns" 2>/dev/null || true
    fi
  done
  ip link delete "$bridge" 2>/dev/null || true
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

die() { echo "test-multihost: $*" >&2; exit 1; }

# ---- the hosts ----
[ "$(id -u)" -eq 0 ] || die "needs root to create network namespaces"
ip link add "$bridge" type bridge || die "cannot create the bridge $bridge"
ip link set "$bridge" up
for i in "${hosts[@]}"; do
  ns=${tag}h$i
  ip netns add "$ns" || die "cannot create the network namespace $ns"
  ip link add "${tag}v$i" type veth peer name "$iface" netns "$ns"
  ip link set "${tag}v$i" master "$bridge" up
  ip -n "$ns" addr add "$subnet.$i/24" dev "$iface"
  ip -n "$ns" link set "$iface" up
  ip -n "$ns" link set lo up
  echo "$subnet.$i $ns" >>"$FENTRA_MULTIHOST_MAP"
  mkdir "$work/tmp.$subnet.$i"
done

# ---- the MPI launchers ----
# Each is started inside the first host, so that its control connections also cross the
# bridge; HOSTS is "single" (all ranks on the first host) or "multi" (2 ranks per host).

# Open MPI: its own TCP transport for messages and for the one-sided calls (osc pt2pt
# carries them as messages; osc rdma cannot create a window over btl tcp), out-of-band
# control over the bridge too; its daemons on the other hosts are started through the
# launcher. Each host has its own temporary folder, as separate machines have. The hosts
# share this machine's cores: no binding, and waiting ranks give their core away.
printf '%s slots=%s\n' "$subnet.1" "$ranks" >"$work/hostfile.single"
for i in "${hosts[@]}"; do printf '%s slots=%s\n' "$subnet.$i" "$ranks_per_host"; done \
  >"$work/hostfile.multi"
openmpi_command() {  # openmpi_command HOSTS PROGRAM [ARGS...]: sets command
  local host_list=$1
  shift
  # The map of ranks to hosts goes with the output, to check that the ranks were spread.
  local map=()
  [ "$host_list" = multi ] && map=(--display-map)
  command=(env OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 \
    TMPDIR="$work/tmp.$subnet.1" \
    mpiexec.openmpi --hostfile "$work/hostfile.$host_list" -n "$ranks" \
    --bind-to none --mca mpi_yield_when_idle 1 \
    "${map[@]}" -x GTEST_COLOR \
    --mca plm_rsh_agent "$launcher" --mca plm_rsh_no_tree_spawn 1 \
    --mca oob_tcp_if_include "$iface" \
    --mca pml ob1 --mca btl tcp,self --mca btl_tcp_if_include "$iface" \
    --mca osc pt2pt "$@")
}

# MPICH: Hydra with the launcher as its ssh; UCX over TCP only, also between ranks of one
# host. UCX's TCP transport can leave MPI_Finalize hanging now and then; the timeout bounds
# such a run.
mpich_command() {  # mpich_command HOSTS PROGRAM [ARGS...]: sets command
  local host_list
  case $1 in
    single) host_list="$subnet.1:$ranks" ;;
    multi) host_list=$(printf "$subnet.%s:$ranks_per_host," "${hosts[@]}"); host_list=${host_list%,} ;;
  esac
  shift
  command=(mpiexec.mpich -launcher ssh -launcher-exec "$launcher" -iface "$iface" \
    -hosts "$host_list" -n "$ranks" \
    -genv GTEST_COLOR "$GTEST_COLOR" -genv UCX_TLS tcp,self -genv UCX_NET_DEVICES "$iface" -genv MPIR_CVAR_NOLOCAL 1 "$@")
}

mpirun_on() {  # mpirun_on HOSTS OUTPUT PROGRAM [ARGS...]
  local host_list=$1 output=$2 command
  shift 2
  "${mpi}_command" "$host_list" "$@"
  # In the background and waited for, so that a signal to this script is handled at once.
  timeout --kill-after="$kill_grace" "$run_timeout" ip netns exec "${tag}h1" "${command[@]}" \
    </dev/null >"$output" 2>&1 &
  running=$!
  wait "$running"
}

# Open MPI gives its ranks a terminal for their output; the summaries compared are plain text.
export GTEST_COLOR=no

# Whether the multi-host run had its ranks on every host, as many on each (Open MPI's map;
# Hydra prints none, so MPICH runs are not checked).
spread_over_hosts() {  # spread_over_hosts OUTPUT
  [ "$mpi" = mpich ] && return 0
  [ "$(grep -c "Num procs: $ranks_per_host\b" "$1")" -eq "${#hosts[@]}" ]
}

# What must agree between the runs: for a test binary its summary, for the example the
# table of values (timings differ), for the tool the digests of its output's datasets.
results_of() {  # results_of KIND OUTPUT
  case $1 in
    test) grep -E '^\[  (PASSED|FAILED)  \]|^(PASSED|FAILED) on ' "$2" ;;
    example) sed -n '/^z /,$p' "$2" ;;
    tool) grep '^dataset ' "$2" ;;
  esac
}

# The tool's catalogue and output, in the folder every host sees.
catalogue_input=$work/catalogue.h5
catalogue_output=$work/catalogue_out.h5
/usr/bin/python3 - "$catalogue_input" "$catalogue_rows" <<'PYTHON'
import sys
import h5py
import numpy as np
rows = int(sys.argv[2])
rng = np.random.default_rng(7)
with h5py.File(sys.argv[1], "w") as f:
    f["z"] = rng.uniform(0.0, 3.0, rows)
    f["ra"] = rng.uniform(0.0, 360.0, rows)
    f["dec"] = np.degrees(np.arcsin(rng.uniform(-1.0, 1.0, rows)))
    f["id"] = np.arange(rows, dtype=np.int64)
PYTHON

# Appends "dataset NAME SHA256" for every dataset of the tool's output to a run's log.
digest_output() {  # digest_output LOG
  /usr/bin/python3 - "$catalogue_output" >>"$1" <<'PYTHON'
import hashlib
import sys
import h5py
with h5py.File(sys.argv[1], "r") as f:
    for name in sorted(f):
        print("dataset", name, hashlib.sha256(f[name][...].tobytes()).hexdigest())
PYTHON
}

failures=0
check() {  # check KIND LABEL PROGRAM [ARGS...]
  local kind=$1 label=$2
  shift 2
  local single=$work/$label.single multi=$work/$label.multi start end status
  start=$(date +%s)
  mpirun_on single "$single" "$@" && status=0 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "FAIL: $label on one host (status $status)"; tail -20 "$single"; failures=$((failures + 1)); return
  fi
  [ "$kind" = tool ] && digest_output "$single"
  mpirun_on multi "$multi" "$@" && status=0 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "FAIL: $label over ${#hosts[@]} hosts (status $status)"; tail -20 "$multi"; failures=$((failures + 1)); return
  fi
  [ "$kind" = tool ] && digest_output "$multi"
  end=$(date +%s)
  if [ -z "$(results_of "$kind" "$single")" ]; then
    echo "FAIL: $label gave no results"; tail -20 "$single"; failures=$((failures + 1))
  elif ! spread_over_hosts "$multi"; then
    echo "FAIL: $label did not have $ranks_per_host ranks on each of ${#hosts[@]} hosts"
    grep -E "Data for node" "$multi"; failures=$((failures + 1))
  elif ! diff <(results_of "$kind" "$single") <(results_of "$kind" "$multi") >"$work/$label.diff"; then
    echo "FAIL: $label differs between one host and ${#hosts[@]} hosts"; cat "$work/$label.diff"
    failures=$((failures + 1))
  else
    echo "ok:   $label, one host and ${#hosts[@]} hosts agree ($((end - start)) s)"
  fi
}

echo "=== multi-host ($mpi): ${#hosts[@]} hosts x $ranks_per_host ranks over TCP, against one host with $ranks ranks ==="
script_start=$(date +%s)
check example catalogue_distances "$build/examples/catalogue_distances" "$example_redshifts"
for test in array/test_transfers array/test_sums attribute/test_attribute_sums \
            cosmology/test_expansion_rate cosmology/test_hubble_attribute cosmology/test_distance \
            cosmology/test_growth cosmology/test_named_entry_points; do
  check test "$(basename "$test")" "$build/tests/$test"
done
check tool fentra_catalogue "$build/catalogue/fentra-catalogue" "$catalogue_input" \
  "$catalogue_output" --overwrite --quiet --positions ra,dec --copy-columns id --block-rows 3000
echo "multi-host: $failures failure(s) in $(( $(date +%s) - script_start )) s"
[ "$failures" -eq 0 ]
