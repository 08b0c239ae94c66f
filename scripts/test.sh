#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and runs every test headless:
# the unit and end-to-end tests under ASan + UBSan, a short libFuzzer run of every loader,
# then the whole suite on the release build (its summary ends the output).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz

cmake --preset default >/dev/null
cmake --build --preset default
ctest --preset default
