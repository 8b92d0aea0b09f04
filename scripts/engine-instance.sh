#!/usr/bin/env bash
# An engine instance to connect to by hand:
#
#   bash scripts/engine-instance.sh start [oracle|db2]  # build, database, install, listener
#   bash scripts/engine-connect.sh                      # connect and print the server's facts
#   bash scripts/engine-instance.sh stop
#
# The product (default oracle) is the database product of the instance: an
# Oracle instance in the database zel, or a DB2 instance in the database
# zeldb2 made from the cluster's DB2 template (enabled for the spatial
# extender, reached through its data source in <tree>/engine/odbc.ini),
# served by the DB2 build of the server (tarnexdb2).
#
# "start" builds the server (tarnex), the listener (pelmox) and the two hand
# tools (zelsetup, zelinfo) in the optimised tree (ORU_ENGINE_BUILD_DIR,
# default build/release), starts a private PostgreSQL cluster in
# <tree>/engine/pg (scripts/pg-test-cluster.sh: the database zel, its connect
# alias zel, the roles zel, alice and bob with fresh passwords), gives the
# instance owner ZEL the system privileges an install checks, installs the
# instance of owner ZEL into the database zel with zelsetup, and starts the
# listener in the foreground of a background job on the service port
# ORU_ENGINE_PORT (default 5151; TCP on 127.0.0.1 and the local socket
# /tmp/s.<port>.tovren) with the engine home <tree>/engine/home, whose bin
# holds the server program the listener starts for each connection. The
# passwords stay in the cluster's env file (mode 0600), never on a command
# line. "stop" stops the listener and the cluster and removes <tree>/engine.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
cmd="${1:-}"
build="${ORU_ENGINE_BUILD_DIR:-build/release}"
port="${ORU_ENGINE_PORT:-5151}"

stop() {
  local engine="$1"
  if [ -f "$engine/listener.pid" ]; then
    local pid
    pid="$(cat "$engine/listener.pid")"
    if [ -n "$pid" ] && [ "$(ps -o comm= -p "$pid" 2>/dev/null)" = pelmox ]; then
      kill -TERM "$pid" 2>/dev/null || true
      for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
    fi
  fi
  [ -e "$engine/pg" ] && bash scripts/pg-test-cluster.sh stop "$engine/pg"
  rm -rf "$engine"
}

product="${2:-oracle}"
case "$product" in
  oracle | db2) ;;
  *)
    echo "usage: $0 start [oracle|db2]" >&2
    exit 2
    ;;
esac
case "$cmd" in
  start) ;;
  stop)
    [ -d "$build" ] && stop "$(cd "$build" && pwd)/engine"
    exit 0
    ;;
  *)
    echo "usage: $0 start [oracle|db2] | stop" >&2
    exit 2
    ;;
esac

bash scripts/install-deps.sh
export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DORU_BUILD_TESTS=OFF -DORU_BUILD_BENCH=OFF >/dev/null
fi
targets=(tarnex pelmox zelsetup zelinfo projeng_gcspcs_cref)
[ "$product" = db2 ] && targets+=(tarnexdb2 zelsetupdb2)
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
tree="$(cd "$build" && pwd)"
engine="$tree/engine"
# An instance left by an earlier start goes first.
stop "$engine"
mkdir -p "$engine/home/etc" "$engine/home/bin"
ln -s "$tree/bin/tarnex" "$engine/home/bin/tarnex"
[ "$product" = db2 ] && ln -s "$tree/bin/tarnexdb2" "$engine/home/bin/tarnexdb2"
ln -s "$tree/bin/pelmox" "$engine/home/bin/pelmox"
# The files of the ST_GEOMETRY installation an Oracle instance's set-up
# makes when it finds none (its source files in lib, the standard
# coordinate systems in etc), as the install puts them.
cmake --install "$build" --component st_geometry --prefix "$engine/home" >/dev/null

# The database: the cluster, its database zel and the engine's roles.
bash scripts/pg-test-cluster.sh start "$engine/pg"
source "$engine/pg/env"
bindir=/usr/lib/postgresql/15/bin
[ -x "$bindir/psql" ] || bindir="$(pg_config --bindir)"
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
# The system privileges an install checks, as a database administrator
# grants them to the instance owner.
privileges="CREATE SESSION,CREATE TABLE,CREATE PROCEDURE,CREATE SEQUENCE,CREATE TRIGGER,\
CREATE TYPE,UNLIMITED TABLESPACE,CREATE INDEXTYPE,CREATE LIBRARY,CREATE PUBLIC SYNONYM,\
DROP PUBLIC SYNONYM,CREATE OPERATOR,SELECT ANY TABLE,CREATE ANY SEQUENCE,SELECT ANY SEQUENCE,\
DROP ANY SEQUENCE,DROP ANY TABLE,CREATE ANY VIEW,DROP ANY VIEW,CREATE ANY TRIGGER,\
CREATE ANY INDEX,DROP ANY INDEX,ALTER ANY INDEX,ALTER ANY TABLE,ANALYZE ANY,\
CREATE ANY PROCEDURE,DROP ANY PROCEDURE,EXECUTE ANY PROCEDURE"
values=""
IFS=, read -r -a granted <<<"$privileges"
for p in "${granted[@]}"; do
  values="${values:+$values, }('ZEL', '$p')"
done
as_owner "$bindir/psql" -X -q -v ON_ERROR_STOP=1 -h "$PGHOST" -U postgres -d zel \
  -c "INSERT INTO oracompat.sys_privs VALUES $values ON CONFLICT DO NOTHING" >/dev/null

listener_args=()
if [ "$product" = db2 ]; then
  # The DB2 instance's database, its schema and the spatial extender, as
  # its database administrator makes them; its data source; the servers
  # open it as their administrator database.
  as_owner "$bindir/psql" -X -q -v ON_ERROR_STOP=1 -h "$PGHOST" -U postgres -d postgres \
    -c "CREATE DATABASE zeldb2 TEMPLATE zel_db2_tpl" >/dev/null
  as_owner "$bindir/psql" -X -q -v ON_ERROR_STOP=1 -h "$PGHOST" -U postgres -d zeldb2 \
    -c "CREATE SCHEMA IF NOT EXISTS zel AUTHORIZATION zel" -c "CALL db2gse.st_enable_db(0, '')" \
    >/dev/null
  (
    umask 077
    printf '[zeldb2]\nDatabase=zeldb2\n'
    cat "$DB2_TEST_DSN_SETTINGS"
  ) >"$engine/odbc.ini"
  export ODBCINI="$engine/odbc.ini" ZEL_DATABASE=zeldb2
  setup_args=(-p db2 -d zeldb2)
  listener_args=(-p db2)
else
  # Every session of the engine reaches the database through the connect
  # alias zel.
  export TWO_TASK=zel
  setup_args=()
fi

# The install.
ZELPASSWORD="$ORA_TEST_ZEL_PASSWORD" "$tree/bin/zelsetup" "${setup_args[@]}" "$engine/home" \
  >"$engine/zelsetup.log" 2>&1 || {
  tail -n 30 "$engine/zelsetup.log" >&2
  echo "engine-instance: the install failed (log: $engine/zelsetup.log)" >&2
  exit 1
}

# The listener, in a background job of its own, its servers reaching the
# database as above.
# The database passwords of the env file stay out of its environment.
nohup env -u ORA_TEST_ZEL_PASSWORD -u ORA_TEST_ALICE_PASSWORD -u ORA_TEST_BOB_PASSWORD \
  "$engine/home/bin/pelmox" -f "${listener_args[@]}" "$engine/home" "$port" </dev/null \
  >"$engine/listener.log" 2>&1 &
echo $! >"$engine/listener.pid"
for _ in $(seq 1 100); do
  [ -S "/tmp/s.$port.tovren" ] && break
  sleep 0.1
done
[ -S "/tmp/s.$port.tovren" ] || {
  cat "$engine/listener.log" >&2
  echo "engine-instance: the listener did not start on $port" >&2
  exit 1
}
(
  umask 077
  printf 'export ORU_ENGINE_TREE=%q\nexport ORU_ENGINE_PORT=%q\n' "$tree" "$port"
) >"$engine/env"
echo "engine-instance: $product instance ZEL installed; the listener serves port $port (TCP on 127.0.0.1"
echo "and /tmp/s.$port.tovren); connect with: bash scripts/engine-connect.sh"
