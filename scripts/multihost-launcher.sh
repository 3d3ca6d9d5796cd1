#!/bin/sh
# Hydra's "ssh" for scripts/test-multihost.sh: enters the network namespace of the host
# instead of logging in to it. Hydra calls it as an ssh client: options, the host (here
# an address), then the command. FENTRA_MULTIHOST_MAP lists "address namespace" pairs.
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
exec ip netns exec "$namespace" sh -c "$*"
