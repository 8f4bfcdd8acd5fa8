#!/usr/bin/env bash
# Builds a preset (default or asan) after making sure the packages are there.
# Usage: scripts/build.sh [PRESET] [TARGET...]
# Without targets it builds everything. The target "program" stands for what kelvo-host runs with:
# every source folder's targets but the test suites' and the benchmarks', and the examples' copy.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
shift || true
scripts/install-deps.sh
bindir=$(cmake --preset "$preset" | sed -n 's/^-- Build files have been written to: //p')
targets=()
for target in "$@"; do
  if [ "$target" = program ]; then
    # Each folder's own "all" target, so that a module added in a new folder comes along.
    mapfile -t folders < <(ninja -C "$bindir" -t targets all |
      sed -n 's|^\([^/: ]*\)/all: phony$|\1|p' | grep -vxE 'tests|bench')
    if [ ${#folders[@]} -eq 0 ]; then
      echo "build.sh: found no source folder targets in $bindir" >&2
      exit 1
    fi
    for folder in "${folders[@]}"; do targets+=(--target "$folder/all"); done
    targets+=(--target kelvo_examples)
  else
    targets+=(--target "$target")
  fi
done
cmake --build --preset "$preset" -j "$(nproc)" "${targets[@]}"
