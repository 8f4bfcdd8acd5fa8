#!/usr/bin/env bash
# Builds and runs the benchmarks (Google Benchmark) and prints each figure's median beside its
# floor's median, measured in the same run, with the ratio. NAME (optional) is a regular expression
# that picks benchmarks, e.g. scripts/bench.sh PartOpen. Repetitions: KELVO_BENCH_REPETITIONS (5).
# Then kelvo-host's peak resident size (scripts/bench-memory.sh).
#
# Adding a figure: a file bench/bench_<topic>.cpp registers a pair BM_<Name> (what the system does)
# and BM_<Name>_Floor (the least the same work can cost: the raw read and decode, one fwrite, a
# bare draw, the plain scan), with the same arguments and UseRealTime(). The binary pairs them by
# name; a figure without a floor is listed without a ratio. Timing is never asserted in a test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh default kelvo_bench
filter="${1:-.}"
build/bench/kelvo_bench --benchmark_filter="$filter" \
  --benchmark_repetitions="${KELVO_BENCH_REPETITIONS:-5}" --benchmark_report_aggregates_only=true
# Memory: kelvo-host (with its add-ins) empty and opening the 1M-triangle part.
scripts/build.sh default program > /dev/null
scripts/bench-memory.sh
