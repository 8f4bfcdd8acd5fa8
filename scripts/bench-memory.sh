#!/usr/bin/env bash
# Prints kelvo-host's peak resident size (GNU time's maximum resident set size, median of RUNS runs,
# default 5) for an empty session and for opening the generated 1M-triangle part with an empty
# session (goal: at most 100 MiB). Build first; scripts/bench.sh builds and calls this.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
part=build/bench/big-mesh.kpart
# The part file benchmarks write the part; one short run of a floor makes it when it is missing.
if [ ! -f "$part" ]; then
  build/bench/kelvo_bench --benchmark_filter='^BM_PartOpen_Floor' --benchmark_repetitions=1 > /dev/null
fi
script=$(mktemp --suffix=.kelvo)
measured=$(mktemp)
trap 'rm -f "$script" "$measured"' EXIT
echo "# no steps" > "$script"

# The median peak in KiB of kelvo-host with these arguments and the empty script.
peak() {
  local values=()
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f %M -o "$measured" build/bin/kelvo-host "$@" --script "$script" --quiet > /dev/null
    values+=("$(tail -n 1 "$measured")")
  done
  local sorted=($(printf '%s\n' "${values[@]}" | sort -n))
  echo "${sorted[$((runs / 2))]}"
}

mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
empty=$(peak)
big=$(peak --part "$part")
printf '\n%-50s %10s\n' "peak resident size (median of $runs runs)" "MiB"
printf '%-50s %10s\n' "kelvo-host, empty session" "$(mib "$empty")"
printf '%-50s %10s   goal <= 100\n' "kelvo-host --part $part" "$(mib "$big")"
