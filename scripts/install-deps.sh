#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Ilvea needs.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev libqt6test6 libgl-dev
  libespeak-ng-dev espeak-ng
  libicu-dev
  libyaml-cpp-dev libexpat1-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool x11-utils openbox wmctrl imagemagick
  desktop-file-utils lintian dpkg-dev file strace
  python3
  dbus-x11 dbus-bin at-spi2-core python3-pyatspi gir1.2-atspi-2.0 libatk-adaptor
  speech-dispatcher speech-dispatcher-espeak-ng libspeechd-dev pulseaudio pulseaudio-utils libxcb1-dev iproute2
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
