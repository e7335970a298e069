#!/usr/bin/env bash
# Builds Ilvea (Release, in build/) and starts it in the user's data folder.
#
#   scripts/run.sh [--console [--trace] [--mute]]
#
# Missing Debian packages are installed first (as root, or through sudo).
# The data folder is ${XDG_DATA_HOME:-~/.local/share}/ilvea; on first use it
# is filled from sample-data/. Files already there are never overwritten.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${ILVEA_BUILD_DIR:-$repo/build}"

if [ -z "${ILVEA_DEPS_DONE:-}" ]; then
  bash "$repo/scripts/install-deps.sh"
  # Started with sudo: build and chat as the user who asked, so the data
  # folder lands in their home and not in root's.
  if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    exec sudo -u "$SUDO_USER" -H env ILVEA_DEPS_DONE=1 \
      ${DISPLAY:+DISPLAY="$DISPLAY"} ${XAUTHORITY:+XAUTHORITY="$XAUTHORITY"} \
      ${WAYLAND_DISPLAY:+WAYLAND_DISPLAY="$WAYLAND_DISPLAY"} \
      ${XDG_RUNTIME_DIR:+XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR"} \
      ${DBUS_SESSION_BUS_ADDRESS:+DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS"} \
      ${ILVEA_BUILD_DIR:+ILVEA_BUILD_DIR="$ILVEA_BUILD_DIR"} \
      bash "$0" "$@"
  fi
fi

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target ilvea

data="${XDG_DATA_HOME:-$HOME/.local/share}/ilvea"
if [ ! -d "$data" ] || [ -z "$(ls -A "$data")" ]; then
  mkdir -p "$data"
  for f in "$repo"/sample-data/*; do
    [ -f "$f" ] || continue
    cp -n "$f" "$data/"
  done
  echo "Ilvea's data folder: $data (filled from sample-data)" >&2
fi

cd "$data"
exec "$build/ilvea" "$@"
