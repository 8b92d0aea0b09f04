#!/usr/bin/env bash
# Sets up a fresh Debian machine and builds an optimised tree of every
# deliverable. The map-drawing service does not exist yet, so for now this is
# the system's main job: it builds everything and says what was built.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash scripts/install-deps.sh

build="${ORU_RUN_BUILD_DIR:-build/release}"
export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=1
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DORU_BUILD_TESTS=OFF -DORU_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

echo
echo "Built into $build:"
ls -1 "$build/lib" | grep -E '\.so$' | sed 's/^/  lib\//'
[ -d "$build/res" ] && (cd "$build" && find res -name '*.res' | sed 's/^/  /')
echo
echo "The image service is not built yet: there is no map to draw. This command"
echo "will draw a map of the bundled data once it is."
