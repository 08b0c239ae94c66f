#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and builds the Debian package of Quenmoor:
# build/package/quenmoor_<version>_<arch>.deb (install it with
# `sudo apt install ./build/package/quenmoor_*.deb`).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default >/dev/null
# The programs and the demo content; the tests are not part of the package.
cmake --build --preset game
cd build
cpack -G DEB
ls -l package/quenmoor_*.deb
