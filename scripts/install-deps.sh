#!/usr/bin/env bash
# Installs the Debian packages Ilvea needs, as root (or through sudo).
#
#   scripts/install-deps.sh [--missing] [run|test]
#
# run (the default): what building and running Ilvea need.
# test: that and what the tests need (test tools, X server, AT-SPI, packaging
# checks, the sanitizer and fuzzing compiler).
# --missing: only print the packages of that list not installed yet.
# Safe to run again: what is already there is skipped.
set -euo pipefail

# Keep one package per line, in groups, so that lists merge cleanly.
RUN_PACKAGES=(
  # building
  build-essential
  cmake
  ninja-build
  pkg-config
  qt6-base-dev
  libgl-dev
  libespeak-ng-dev
  libicu-dev
  # the import readers
  libyaml-cpp-dev
  libexpat1-dev
  nlohmann-json3-dev
  # speaking through the desktop's speech service
  libspeechd-dev
  speech-dispatcher
  speech-dispatcher-espeak-ng
)
TEST_PACKAGES=(
  # unit, window and benchmark tests
  libqt6test6
  libgtest-dev
  libgmock-dev
  googletest
  libbenchmark-dev
  # sanitizer and fuzzing builds
  clang
  libclang-rt-14-dev
  # the layering check and the end-to-end drivers
  python3
  # faults at exact system calls in the durability tests
  strace
  # real speech in the end-to-end tests: a null sound sink, the window's
  # ping tool, and the socket listing that shows who talks to the daemon
  pulseaudio
  pulseaudio-utils
  libxcb1-dev
  iproute2
  # end-to-end tests in a real X server
  xvfb
  xauth
  xdotool
  x11-utils
  openbox
  wmctrl
  imagemagick
  dbus-x11
  dbus-bin
  at-spi2-core
  python3-pyatspi
  gir1.2-atspi-2.0
  libatk-adaptor
  # packaging checks
  desktop-file-utils
  appstream
  lintian
  dpkg-dev
  file
  man-db
  groff-base
  bsdextrautils
  # formatting
  clang-format
)

missing_only=false
if [ "${1:-}" = --missing ]; then
  missing_only=true
  shift
fi
case "${1:-run}" in
  run) packages=("${RUN_PACKAGES[@]}") ;;
  test) packages=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  *) echo "usage: $0 [--missing] [run|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if $missing_only; then
  [ ${#missing[@]} -eq 0 ] || printf '%s\n' "${missing[@]}"
  exit 0
fi
[ ${#missing[@]} -gt 0 ] || exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps.sh: run this as root (or with sudo) to install: ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
