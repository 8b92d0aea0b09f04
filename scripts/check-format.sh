#!/usr/bin/env bash
# Checks that every C++ file of the repository follows the project's
# .clang-format; prints the files that do not and fails. With --fix,
# reformats them instead.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.cc' '*.hpp')
[ ${#files[@]} -eq 0 ] && exit 0
if [ "${1:-}" = "--fix" ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 50 clang-format -i
  exit 0
fi
bad=$(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 50 \
        clang-format --dry-run 2>&1 | grep -oE '^[^:]+\.(cpp|h|cc|hpp):' | sort -u | tr -d ':' || true)
if [ -n "$bad" ]; then
  echo "These files do not follow .clang-format (run scripts/check-format.sh --fix):"
  echo "$bad" | sed 's/^/  /'
  exit 1
fi
