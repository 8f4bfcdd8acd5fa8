#!/usr/bin/env bash
# Builds the suite and runs the demo session on the bundled sample parts, printing its transcript.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh default
exec build/bin/kelvo-host "$@"
