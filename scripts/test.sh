#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds every deliverable and every test with
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs all tests: the
# test programs and every fuzz harness once over each file of its corpus
# (the harnesses built in the same tree with a replay main, CTest label
# "fuzz").
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash scripts/install-deps.sh
# The declared style holds everywhere.
bash scripts/check-format.sh

jobs="$(nproc)"
# One compiler cache for every checkout of the project on this machine.
export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=1
# The precompiled headers of the largest targets are cached too (ccache
# takes them only with these).
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
build="${ORU_TEST_BUILD_DIR:-build/test}"
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG="-g1 -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
  -DORU_SANITIZE=ON -DORU_BUILD_TESTS=ON -DORU_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/scripts/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The database tests' private PostgreSQL cluster, stopped however the run ends.
pgdir="$(cd "$build" && pwd)/pg"
trap 'bash "$here/scripts/pg-test-cluster.sh" stop "$pgdir"' EXIT
bash scripts/pg-test-cluster.sh start "$pgdir"
source "$pgdir/env" # ORU_PG_SOCKET, PGHOST, PGSERVICEFILE, ORA_TEST_ALIAS, ORA_TEST_*_PASSWORD
cd "$build"
# Twice as many tests as cores: the tests wait on the database, on their
# servers and on the client's half-second pause after each disconnect, and
# a second test per core fills those waits (the host's timing tests run
# alone, SERIAL in platform/host). On a large machine four more than the
# cores do the same, without dozens of instances starting at once.
tests=$((2 * jobs))
[ "$tests" -gt $((jobs + 4)) ] && tests=$((jobs + 4))
ctest -j "$tests" --output-on-failure --timeout 600 || {
  rc=$?
  # The failing tests' own lines at the end, where a cut log still shows them.
  echo "==== failures, as the tests printed them ===="
  # (Not the count every harness prints once its corpus has been replayed.)
  grep -a -E -A8 ': Failure$|^\[  FAILED  \]|ERROR: (Address|Leak)Sanitizer|runtime error:|Test timeout|^replay: [a-z]' \
    Testing/Temporary/LastTest.log | grep -a -v -E '^replay: [0-9]+ inputs$' | tail -n 150 || true
  exit "$rc"
}
