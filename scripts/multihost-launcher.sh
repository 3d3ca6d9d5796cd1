#!/bin/sh
# The "ssh" of scripts/test-multihost.sh for MPICH's Hydra and Open MPI's mpiexec: enters
# the network namespace of the host instead of logging in to it. It is called as an ssh
# client: options, the host (here an address), then the command. FENTRA_MULTIHOST_MAP lists
# "address namespace" pairs; with FENTRA_MULTIHOST_TMP set, the host's temporary folder is
# FENTRA_MULTIHOST_TMP/tmp.ADDRESS, as a separate machine would have its own.
while [ $# -gt 0 ]; do
  case "$1" in
    -*) shift ;;
    *) break ;;
  esac
done
host=$1
shift
namespace=$(awk -v host="$host" '$1 == host { print $2 }' "$FENTRA_MULTIHOST_MAP")
if [ -z "$namespace" ]; then
  echo "multihost-launcher: no namespace for host $host" >&2
  exit 255
fi
if [ -n "${FENTRA_MULTIHOST_TMP:-}" ]; then
  TMPDIR=$FENTRA_MULTIHOST_TMP/tmp.$host
  export TMPDIR
fi
exec ip netns exec "$namespace" sh -c "$*"
