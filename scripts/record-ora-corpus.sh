#!/usr/bin/env bash
# The statement corpus of the Oracle database layer: every statement text the
# layer's tests prepare, on the scripted fake driver and on the PostgreSQL
# driver against the test cluster, once per corpus key (numbers, literals and
# the digits of names abstracted).
#
#   scripts/record-ora-corpus.sh [build dir]    # default: build/test
#
# Run it with the test cluster's environment sourced, so that the tests on
# the cluster run rather than skip:
#   bash scripts/pg-test-cluster.sh start $PWD/build/test/pg
#   source build/test/pg/env
#   scripts/record-ora-corpus.sh
#
# Runs the test programs that reach the layer with ORA_CORPUS_DIR set, then
# adds the texts not yet in platform/sqlcompat/tests/corpus/recorded.sql to it
# (in the order they were first seen). The test OraToPg.RecordedCorpusPrepares
# translates every text of that file and prepares it on the test cluster; a
# new text that fails there is a fault of the rules or of the layer, unless
# its objects cannot exist in the gate's scratch database: then it goes to
# platform/sqlcompat/tests/corpus/excluded.txt with its reason.
# Tests that read the shared data need ORU_SHARED_DATA, as when run alone.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build/test}"
corpus="$here/platform/sqlcompat/tests/corpus/recorded.sql"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

if [ -z "${ORU_PG_SOCKET:-${PGHOST:-}}" ]; then
  echo "record-ora-corpus: no test cluster in the environment (source <build>/pg/env)" >&2
  exit 1
fi
n=0
for prog in zelora_tests tarnex_tests kellzel_tests kellmd_tests tarnexora9i_tests; do
  bin="$build/bin/$prog"
  if [ ! -x "$bin" ]; then
    echo "record-ora-corpus: $bin is not built (ninja -C $build $prog)" >&2
    exit 1
  fi
  # The tests' own verdict does not matter here, only the texts they prepared.
  echo "record-ora-corpus: running $prog" >&2
  # Each program (and the programs it starts) records into a directory of
  # its own, gathered in the order run: a layer's tables are made before
  # they are used.
  n=$((n + 1))
  mkdir -p "$tmp/$n-$prog"
  CI=true ORA_CORPUS_DIR="$tmp/$n-$prog" "$bin" >/dev/null 2>&1 || true
done

{
  cat "$corpus" 2>/dev/null || true
  cat "$tmp"/*/*.sql 2>/dev/null || true
} | awk '
  /^#k / { key = substr($0, 4); buf = $0 "\n"; inrec = 1; next }
  /^\/$/ { if (inrec && !(key in seen)) { seen[key] = 1; printf "%s/\n", buf }
           inrec = 0; buf = ""; next }
  { if (inrec) buf = buf $0 "\n" }
' >"$tmp/merged"
{
  echo "# Statement texts the database layer's tests prepared (fake and PostgreSQL drivers),"
  echo "# gathered by scripts/record-ora-corpus.sh. Each entry: its corpus key"
  echo "# (a \"#k\" line), the text, a line holding \"/\"."
  cat "$tmp/merged"
} >"$corpus"
echo "record-ora-corpus: $(grep -c '^#k ' "$corpus") texts in $corpus"
