#!/usr/bin/env bash
# Times kelvo-host's start-up (load every add-in, hand over the ribbon tab, unload) over repeated
# runs of an empty session and prints the median in milliseconds. Build first (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-21}"
script=$(mktemp --suffix=.kelvo)
trap 'rm -f "$script"' EXIT
echo "# no steps: start-up only" > "$script"
times=()
for ((i = 0; i < runs; i++)); do
  start=$(date +%s%N)
  build/bin/kelvo-host --script "$script" --quiet
  end=$(date +%s%N)
  times+=($(( (end - start) / 1000 )))
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
median=${sorted[$((runs / 2))]}
printf 'kelvo-host start-up: median %d.%03d ms over %d runs (min %d.%03d, max %d.%03d)\n' \
  $((median / 1000)) $((median % 1000)) "$runs" $((sorted[0] / 1000)) $((sorted[0] % 1000)) \
  $((sorted[runs - 1] / 1000)) $((sorted[runs - 1] % 1000))
