#!/usr/bin/env bash
# Runs the library across network hosts, as clusters use it: ranks on different hosts that
# talk over TCP only, with no shared memory. The hosts are three network namespaces on one
# bridge, with addresses of their own in the benchmarking range (198.18.0.0/15), so that the
# traffic stays between them. MPICH's Hydra starts the ranks through a launcher that enters
# a namespace instead of logging in with ssh (scripts/multihost-launcher.sh).
#
# For the example and the transfer, sum and cosmology test binaries: one run on a single
# host (6 ranks, TCP only) and one run over the three hosts (2 ranks each); both must pass
# and give the same results. Every run is bounded in time; namespaces, bridge and processes
# are removed on any exit. Needs root (ip netns).
# usage: scripts/test-multihost.sh [MPICH_BUILD_DIR]   (default build/mpich)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/mpich}")
launcher=$PWD/scripts/multihost-launcher.sh

run_timeout=${FENTRA_MULTIHOST_TIMEOUT:-120}  # seconds for one MPI run
ranks_per_host=2
example_redshifts=20000
tag=fmh$$                 # names of this run's namespaces and links
bridge=${tag}br
iface=fentra0             # each host's interface on the bridge
subnet=198.18.71
hosts=(1 2 3)             # host i is namespace ${tag}h$i at $subnet.$i

# TCP only, also between ranks of one host. UCX's TCP transport can leave MPI_Finalize
# hanging now and then (README, "Across network hosts"); the timeout bounds such a run.
mpi_env=(-genv UCX_TLS tcp,self -genv UCX_NET_DEVICES "$iface" -genv MPIR_CVAR_NOLOCAL 1)

running=""               # the timeout process of the MPI run under way
work=$(mktemp -d)
export FENTRA_MULTIHOST_MAP=$work/hosts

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
done
single_host="$subnet.1:$((ranks_per_host * ${#hosts[@]}))"
multi_host=$(printf "$subnet.%s:$ranks_per_host," "${hosts[@]}")
multi_host=${multi_host%,}
ranks=$((ranks_per_host * ${#hosts[@]}))

# Starts mpiexec inside the first host, so that its control connections also cross the bridge.
mpirun_on() {  # mpirun_on HOSTS OUTPUT PROGRAM [ARGS...]
  local host_list=$1 output=$2
  shift 2
  # In the background and waited for, so that a signal to this script is handled at once.
  timeout --kill-after=10 "$run_timeout" ip netns exec "${tag}h1" \
    mpiexec.mpich -launcher ssh -launcher-exec "$launcher" -iface "$iface" \
    -hosts "$host_list" -n "$ranks" "${mpi_env[@]}" "$@" </dev/null >"$output" 2>&1 &
  running=$!
  wait "$running"
}

# What must agree between the runs: for a test binary its summary, for the example the
# table of values (timings differ).
results_of() {  # results_of KIND OUTPUT
  case $1 in
    test) grep -E '^\[  (PASSED|FAILED)  \]|^(PASSED|FAILED) on ' "$2" ;;
    example) sed -n '/^z /,$p' "$2" ;;
  esac
}

failures=0
check() {  # check KIND LABEL PROGRAM [ARGS...]
  local kind=$1 label=$2
  shift 2
  local single=$work/$label.single multi=$work/$label.multi start end
  start=$(date +%s)
  if ! mpirun_on "$single_host" "$single" "$@"; then
    echo "FAIL: $label on one host (status $?)"; tail -20 "$single"; failures=$((failures + 1)); return
  fi
  if ! mpirun_on "$multi_host" "$multi" "$@"; then
    echo "FAIL: $label over ${#hosts[@]} hosts (status $?)"; tail -20 "$multi"; failures=$((failures + 1)); return
  fi
  end=$(date +%s)
  if [ -z "$(results_of "$kind" "$single")" ]; then
    echo "FAIL: $label gave no results"; tail -20 "$single"; failures=$((failures + 1))
  elif ! diff <(results_of "$kind" "$single") <(results_of "$kind" "$multi") >"$work/$label.diff"; then
    echo "FAIL: $label differs between one host and ${#hosts[@]} hosts"; cat "$work/$label.diff"
    failures=$((failures + 1))
  else
    echo "ok:   $label, one host and ${#hosts[@]} hosts agree ($((end - start)) s)"
  fi
}

echo "=== multi-host: ${#hosts[@]} hosts x $ranks_per_host ranks over TCP, against one host with $ranks ranks ==="
script_start=$(date +%s)
check example catalogue_distances "$build/examples/catalogue_distances" "$example_redshifts"
for test in array/test_transfers array/test_sums attribute/test_attribute_sums \
            cosmology/test_expansion_rate cosmology/test_hubble_attribute cosmology/test_distance \
            cosmology/test_growth cosmology/test_named_entry_points; do
  check test "$(basename "$test")" "$build/tests/$test"
done
echo "multi-host: $failures failure(s) in $(( $(date +%s) - script_start )) s"
[ "$failures" -eq 0 ]
