#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with. Idempotent; run as root.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libpugixml-dev libpng-dev libcairo2-dev libosmesa6-dev nlohmann-json3-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev rapidjson-dev
  admesh
  time
  sqlite3  # the command the README uses to show the demo's tool library
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
