#!/usr/bin/env bash
# Installs the Debian 12 packages Quenmoor needs to build, run and test.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libx11-dev liblua5.1-0-dev libpng-dev zlib1g-dev
  libopenal-dev libalut-dev libopenal-data
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri libegl-mesa0 libegl-dev libglx-mesa0
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev libyuv-dev
  libfreetype-dev libassimp-dev libstb-dev fonts-dejavu-core
  qt6-base-dev qt6-multimedia-dev libqt6opengl6-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth clang libclang-rt-14-dev locales
  dpkg-dev lintian appstream desktop-file-utils
  espeak-ng
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A comma-decimal locale, so the tests can show that written numbers ignore it.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 || true
fi
