#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds every deliverable and every test with
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs all tests.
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
build="${ORU_TEST_BUILD_DIR:-build/test}"
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG="-g1 -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
  -DORU_SANITIZE=ON -DORU_BUILD_TESTS=ON -DORU_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"
# The fuzz harnesses, built with clang in a tree of their own (the harnesses
# and the libraries they drive, no test programs; unoptimised, which builds
# several times faster, as the tree only replays corpora). The build runs at
# the lowest priority beside the tests, which spend much of their time
# waiting on the database and on their servers; their corpora are run after
# the tests.
fuzz="${ORU_FUZZ_BUILD_DIR:-build/fuzz}"
mkdir -p "$fuzz"
fuzz="$(cd "$fuzz" && pwd)"
export fuzz jobs
setsid bash -c '
  CC=clang CXX=clang++ cmake -S . -B "$fuzz" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="-g0 -O0" -DCMAKE_CXX_FLAGS_DEBUG="-g0 -O0" \
    -DORU_SANITIZE=ON -DORU_BUILD_FUZZ=ON -DORU_BUILD_TESTS=ON -DORU_BUILD_BENCH=OFF >/dev/null &&
    exec nice -n 19 cmake --build "$fuzz" -j "$jobs" --target oru_fuzzers
' >"$fuzz/build.log" 2>&1 &
fuzzbuild=$!

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/scripts/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The database tests' private PostgreSQL cluster, stopped however the run ends.
pgdir="$(cd "$build" && pwd)/pg"
trap 'kill -- -"$fuzzbuild" 2>/dev/null || true; bash "$here/scripts/pg-test-cluster.sh" stop "$pgdir"' EXIT
bash scripts/pg-test-cluster.sh start "$pgdir"
source "$pgdir/env" # ORU_PG_SOCKET, PGHOST, PGSERVICEFILE, ORA_TEST_ALIAS, ORA_TEST_*_PASSWORD
cd "$build"
ctest -j "$jobs" --output-on-failure --timeout 600 || {
  rc=$?
  # The failing tests' own lines at the end, where a cut log still shows them.
  echo "==== failures, as the tests printed them ===="
  grep -a -E -A8 ': Failure$|^\[  FAILED  \]|ERROR: AddressSanitizer|runtime error:|Test timeout' \
    Testing/Temporary/LastTest.log | tail -n 150 || true
  exit "$rc"
}
# Every fuzz harness once over each of its seeds and found cases.
if ! wait "$fuzzbuild"; then
  echo "==== the fuzz harnesses' build failed ===="
  tail -n 60 "$fuzz/build.log"
  exit 1
fi
ctest --test-dir "$fuzz" -L fuzz -j "$jobs" --output-on-failure --timeout 900
