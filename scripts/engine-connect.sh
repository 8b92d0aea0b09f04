#!/usr/bin/env bash
# Connects to the instance of scripts/engine-instance.sh through its
# listener, as the user zel with that instance's password (from the
# cluster's private env file, handed over in ZELPASSWORD), and prints what
# the server says of its release and of the instance: once over loopback
# TCP and once over the local socket.
#   bash scripts/engine-connect.sh [user]     # zel (default), alice or bob
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORU_ENGINE_BUILD_DIR:-$here/build/release}"
engine="$(cd "$build" && pwd)/engine"
[ -f "$engine/env" ] || {
  echo "engine-connect: no instance (bash scripts/engine-instance.sh start)" >&2
  exit 1
}
source "$engine/env"
source "$engine/pg/env"
user="${1:-zel}"
var="ORA_TEST_$(echo "$user" | tr '[:lower:]' '[:upper:]')_PASSWORD"
export ZELPASSWORD="${!var:-}"
echo "-- over loopback TCP"
"$ORU_ENGINE_TREE/bin/zelinfo" -u "$user" localhost "port:$ORU_ENGINE_PORT"
echo "-- over the local socket"
"$ORU_ENGINE_TREE/bin/zelinfo" -u "$user" "$(hostname)" "$ORU_ENGINE_PORT"
