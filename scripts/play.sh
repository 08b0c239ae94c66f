#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Quenmoor and starts the demo game windowed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default >/dev/null
# Only what the game needs; scripts/test.sh builds the tests, benchmarks and fuzz targets.
cmake --build --preset game
cd build/game
exec ./Quenmoor '*windowed' "$@"
