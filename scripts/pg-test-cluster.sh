#!/usr/bin/env bash
# The private PostgreSQL cluster the database tests run against.
#
#   scripts/pg-test-cluster.sh start [dir]   # default dir: build/test/pg
#   scripts/pg-test-cluster.sh stop  [dir]
#
# The cluster lives in <dir> (mode 0700), listens on no TCP port and takes
# connections only on its Unix socket inside <dir>: only the owner of <dir>
# can reach the socket. There the superuser postgres is trusted; the engine's
# roles zel (the instance owner), alice and bob log in with a password
# (scram-sha-256), so a wrong password is refused. Their passwords are drawn
# afresh at each start and are written only to <dir>/env (mode 0600), never
# to a command line or a log. Run as root, the directory belongs to the user
# postgres and the server runs as that user.
# "start" leaves the template database zel_ora_tpl (orafce, PostGIS, the Oracle
# search path, the compatibility SQL of platform/oradrv/sql and a schema owned
# by each engine role), a database zel made from it, <dir>/pg_service.conf with
# the connect alias "zel" (that database on the socket), and <dir>/env with
# the variables the tests read:
#   ORU_PG_SOCKET, PGHOST, ZEL_TEST_PG   the socket directory
#   PGSERVICEFILE            <dir>/pg_service.conf
#   ORA_TEST_ALIAS           the connect alias (zel)
#   ORA_TEST_ZEL_PASSWORD, ORA_TEST_ALICE_PASSWORD, ORA_TEST_BOB_PASSWORD
#   ODBCSYSINI, ODBCINI      <dir> (its odbcinst.ini names the ODBC driver) and
#                            <dir>/odbc.ini, the DB2 layer's data sources
#   DB2_TEST_DSN_SETTINGS    <dir>/odbc-dsn.ini, the settings of a data source
#                            (driver, socket, protocol) without its database
# It also leaves the DB2 template database zel_db2_tpl (the compatibility SQL
# of platform/db2cli/sql and a schema owned by each engine role).
# "stop" stops the server it started by the pid in its pid file and removes
# <dir>.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

cmd="${1:-}"
dir="${2:-$here/build/test/pg}"
case "$dir" in /*) ;; *) dir="$PWD/$dir" ;; esac

bindir=/usr/lib/postgresql/15/bin
if [ ! -x "$bindir/pg_ctl" ] && command -v pg_config >/dev/null; then
  bindir="$(pg_config --bindir)"
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# The pid of the running server of <dir>, or nothing.
server_pid() {
  local pidfile="$dir/data/postmaster.pid" pid
  [ -e "$dir" ] || return 0
  [ -f "$pidfile" ] || return 0
  pid="$(head -n 1 "$pidfile" 2>/dev/null || true)"
  case "$pid" in '' | *[!0-9]*) return 0 ;; esac
  if kill -0 "$pid" 2>/dev/null && [ "$(ps -o comm= -p "$pid" 2>/dev/null)" = postgres ]; then
    echo "$pid"
  fi
}

stop() {
  local pid
  pid="$(server_pid)"
  if [ -n "$pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w -t 30 stop >/dev/null 2>&1 || true
    if kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null || true
      for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
    fi
  fi
  # A directory kept elsewhere (see start) goes with its link.
  if [ -L "$dir" ]; then
    local real
    real="$(readlink "$dir")"
    case "$real" in /tmp/oru-pg.*) rm -rf "$real" ;; esac
    rm -f "$dir"
    return 0
  fi
  case "$dir" in
    */pg) rm -rf "$dir" ;;
    *) echo "pg-test-cluster: not removing $dir (its name does not end in /pg)" >&2 ;;
  esac
}

# A password of 24 hexadecimal digits from the kernel's random source.
new_password() {
  od -An -tx1 -N12 /dev/urandom | tr -d ' \n'
}

fail() {
  echo "pg-test-cluster: $*" >&2
  if [ -f "$dir/log" ]; then
    echo "--- server log ---" >&2
    tail -n 40 "$dir/log" >&2 || true
  fi
  stop
  exit 1
}

# The DB2 template database zel_db2_tpl: the DB2 compatibility schemas of
# platform/db2cli/sql and a schema owned by each engine role.
db2_template() {
  as_owner "${psql[@]}" -d postgres -c "CREATE DATABASE zel_db2_tpl" >/dev/null ||
    fail "creating zel_db2_tpl failed"
  as_owner "${psql[@]}" -d zel_db2_tpl -f - >/dev/null <<EOF || fail "creating the DB2 schemas failed"
CREATE SCHEMA zel AUTHORIZATION zel;
CREATE SCHEMA alice AUTHORIZATION alice;
CREATE SCHEMA bob AUTHORIZATION bob;
GRANT USAGE ON SCHEMA zel, alice, bob TO PUBLIC;
ALTER DATABASE zel_db2_tpl SET search_path = "\$user", sysibm, sysfun, public;
-- The instance owner's procedures run with its authority (the routine
-- library's packages are bound by it) and key a server's process row by its
-- session's start: it reads every session's activity, as DB2's
-- administrator does.
GRANT pg_read_all_stats TO zel;
EOF
  local f
  for f in "$here"/platform/db2cli/sql/*.sql; do
    [ -f "$f" ] || continue
    as_owner "${psql[@]}" -d zel_db2_tpl -f - <"$f" >/dev/null || fail "loading $(basename "$f") failed"
  done
  as_owner "${psql[@]}" -d postgres -c "ALTER DATABASE zel_db2_tpl IS_TEMPLATE true" >/dev/null ||
    fail "marking the DB2 template failed"
}

start() {
  [ -x "$bindir/initdb" ] || { echo "pg-test-cluster: PostgreSQL 15 is not installed (scripts/install-deps.sh)" >&2; exit 1; }
  [ -f "$("$bindir/pg_config" --sharedir 2>/dev/null || echo /usr/share/postgresql/15)/extension/orafce.control" ] ||
    [ -f /usr/share/postgresql/15/extension/orafce.control ] ||
    { echo "pg-test-cluster: orafce is not installed (postgresql-15-orafce)" >&2; exit 1; }
  [ -f /usr/share/postgresql/15/extension/postgis.control ] ||
    { echo "pg-test-cluster: PostGIS is not installed (postgresql-15-postgis-3)" >&2; exit 1; }
  case "$dir" in */pg) ;; *) echo "pg-test-cluster: the cluster directory must be named pg" >&2; exit 1 ;; esac
  local odbc_driver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so
  [ -f "$odbc_driver" ] || odbc_driver="$(find /usr/lib -name psqlodbcw.so 2>/dev/null | head -n 1)"
  [ -n "$odbc_driver" ] && [ -f "$odbc_driver" ] ||
    { echo "pg-test-cluster: the PostgreSQL ODBC driver is not installed (odbc-postgresql)" >&2; exit 1; }
  # A cluster left by an earlier run is stopped and replaced.
  if [ -e "$dir" ] || [ -L "$dir" ]; then stop; fi
  mkdir -p "$(dirname "$dir")"
  local real="$dir" elsewhere=0
  # The socket's path must fit the 107 bytes of a Unix socket address.
  [ ${#dir} -gt 90 ] && elsewhere=1
  if [ "$(id -u)" -eq 0 ]; then
    id postgres >/dev/null 2>&1 || { echo "pg-test-cluster: no user postgres" >&2; exit 1; }
    # The user postgres may not reach a build tree under a private home.
    runuser -u postgres -- test -x "$(dirname "$dir")" || elsewhere=1
  fi
  # Then the cluster lives in a private directory of its own under /tmp,
  # which <dir> links to.
  if [ "$elsewhere" = 1 ]; then
    real="$(mktemp -d /tmp/oru-pg.XXXXXX)"
    ln -s "$real" "$dir"
  fi
  [ "$real" = "$dir" ] && (umask 077 && mkdir "$dir")
  [ "$(id -u)" -eq 0 ] && chown postgres: "$real"
  chmod 0700 "$real"
  dir="$real"

  as_owner "$bindir/initdb" -D "$dir/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 -N \
    >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; fail "initdb failed"; }
  # Only the socket in the private directory is accepted: the superuser is
  # trusted there, every other role gives its password.
  as_owner sh -c "printf 'local all postgres trust\nlocal all all scram-sha-256\n' > '$dir/data/pg_hba.conf'"
  as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/log" -w -t 60 \
    -o "-c listen_addresses='' -k '$dir' -c unix_socket_permissions=0700 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300" \
    start >/dev/null || fail "the server did not start"

  local psql=("$bindir/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -U postgres)
  as_owner "${psql[@]}" -d postgres -c "CREATE DATABASE zel_ora_tpl" || fail "creating zel_ora_tpl failed"
  as_owner "${psql[@]}" -d zel_ora_tpl -c "CREATE EXTENSION orafce" || fail "orafce does not load"
  as_owner "${psql[@]}" -d zel_ora_tpl \
    -c "ALTER DATABASE zel_ora_tpl SET search_path = \"\$user\", public_synonyms, oracle, oracompat, pg_catalog, public" >/dev/null ||
    fail "setting the search path failed"
  # The engine's roles, each with a schema of its name in the template. The
  # passwords go to psql on its standard input, and the session logs no
  # statement that fails.
  local zel_pw alice_pw bob_pw
  zel_pw="$(new_password)"
  alice_pw="$(new_password)"
  bob_pw="$(new_password)"
  as_owner "${psql[@]}" -d zel_ora_tpl -f - >/dev/null <<EOF || fail "creating the engine roles failed"
SET log_min_error_statement = panic;
SET log_statement = 'none';
CREATE ROLE zel LOGIN PASSWORD '$zel_pw';
CREATE ROLE alice LOGIN PASSWORD '$alice_pw';
CREATE ROLE bob LOGIN PASSWORD '$bob_pw';
-- A role without a login that grants are given to and taken from.
CREATE ROLE xml_reader;
CREATE SCHEMA zel AUTHORIZATION zel;
CREATE SCHEMA alice AUTHORIZATION alice;
CREATE SCHEMA bob AUTHORIZATION bob;
-- Every user reaches the objects of another as far as their grants allow,
-- as in Oracle, which has no privilege on a schema itself.
GRANT USAGE ON SCHEMA zel, alice, bob TO PUBLIC;
EOF
  local f
  for f in "$here"/platform/oradrv/sql/*.sql; do
    [ -f "$f" ] || continue
    as_owner "${psql[@]}" -d zel_ora_tpl -f - <"$f" >/dev/null || fail "loading $(basename "$f") failed"
  done
  as_owner "${psql[@]}" -d postgres -c "ALTER DATABASE zel_ora_tpl IS_TEMPLATE true" >/dev/null ||
    fail "marking the template failed"

  as_owner "${psql[@]}" -d postgres -c "CREATE DATABASE zel TEMPLATE zel_ora_tpl" >/dev/null ||
    fail "creating the database zel failed"
  as_owner "${psql[@]}" -d postgres \
    -c "ALTER DATABASE zel SET search_path = \"\$user\", public_synonyms, oracle, oracompat, pg_catalog, public" >/dev/null ||
    fail "setting the search path of zel failed"

  # The connect alias: a libpq service.
  printf '[zel]\nhost=%s\ndbname=zel\n' "$dir" >"$dir/pg_service.conf"
  chmod 0644 "$dir/pg_service.conf"

  db2_template

  # The ODBC driver of the DB2 layer and the data-source settings its test
  # databases take (each test adds a data source named as its database).
  printf '[ZEL PostgreSQL Unicode]\nDriver=%s\n' "$odbc_driver" >"$dir/odbcinst.ini"
  printf '[ODBC Data Sources]\n' >"$dir/odbc.ini"
  # DB2 describes a VARCHAR up to its longest (32672) as a VARCHAR and a
  # CLOB without a length as one of 1M: the driver is told the same limits.
  printf 'Driver=ZEL PostgreSQL Unicode\nServername=%s\nProtocol=7.4-2\nUseServerSidePrepare=1\nUseDeclareFetch=0\nMaxVarcharSize=32672\nMaxLongVarcharSize=1048576\n' \
    "$dir" >"$dir/odbc-dsn.ini"
  chmod 0644 "$dir/odbcinst.ini" "$dir/odbc.ini" "$dir/odbc-dsn.ini"
  (
    umask 077
    printf 'export ORU_PG_SOCKET=%q\nexport PGHOST=%q\nexport ZEL_TEST_PG=%q\nexport PGSERVICEFILE=%q\nexport ORA_TEST_ALIAS=zel\n' \
      "$dir" "$dir" "$dir" "$dir/pg_service.conf"
    printf 'export ORA_TEST_ZEL_PASSWORD=%q\nexport ORA_TEST_ALICE_PASSWORD=%q\nexport ORA_TEST_BOB_PASSWORD=%q\n' \
      "$zel_pw" "$alice_pw" "$bob_pw"
    printf 'export ODBCSYSINI=%q\nexport ODBCINI=%q\nexport DB2_TEST_DSN_SETTINGS=%q\n' \
      "$dir" "$dir/odbc.ini" "$dir/odbc-dsn.ini"
  ) >"$dir/env"
  chmod 0600 "$dir/env"
  echo "pg-test-cluster: running on the socket in $dir (source $dir/env)"
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  *)
    echo "usage: $0 start|stop [dir]" >&2
    exit 2
    ;;
esac
