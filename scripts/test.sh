#!/usr/bin/env bash
# Builds the suite and runs every test suite with CTest (preset default, or asan).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
scripts/build.sh "$preset"
ctest --preset "$preset"
