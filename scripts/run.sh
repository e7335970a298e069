#!/usr/bin/env bash
# Builds Ilvea (Release, in build-run/) and starts it in the user's data folder.
#
#   scripts/run.sh [--console [--trace] [--mute]]
#
# Missing Debian packages for building and running are installed first (as
# root, or through sudo); the test tools come with scripts/test.sh. Package
# installation and build write their output to log files, so that the chat
# starts clean. The data folder is ${XDG_DATA_HOME:-~/.local/share}/ilvea;
# each sample-data/ file it lacks is copied in, none is ever overwritten.
set -euo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${ILVEA_RUN_BUILD_DIR:-$repo/build-run}"

if [ -z "${ILVEA_DEPS_DONE:-}" ]; then
  missing="$(bash "$repo/scripts/install-deps.sh" --missing run)"
  if [ -n "$missing" ]; then
    deps_log="$(mktemp /tmp/ilvea-install-deps.XXXXXX.log)"
    echo "run.sh: installing $(echo "$missing" | wc -l) Debian packages (log: $deps_log)" >&2
    bash "$repo/scripts/install-deps.sh" run >"$deps_log" 2>&1 ||
      { tail -n 20 "$deps_log" >&2; echo "run.sh: installing packages failed (log: $deps_log)" >&2; exit 1; }
  fi
  # Started with sudo: build and chat as the user who asked, so the data
  # folder lands in their home and not in root's.
  if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    exec sudo -u "$SUDO_USER" -H env ILVEA_DEPS_DONE=1 \
      ${DISPLAY:+DISPLAY="$DISPLAY"} ${XAUTHORITY:+XAUTHORITY="$XAUTHORITY"} \
      ${WAYLAND_DISPLAY:+WAYLAND_DISPLAY="$WAYLAND_DISPLAY"} \
      ${XDG_RUNTIME_DIR:+XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR"} \
      ${XDG_SESSION_TYPE:+XDG_SESSION_TYPE="$XDG_SESSION_TYPE"} \
      ${DBUS_SESSION_BUS_ADDRESS:+DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS"} \
      ${ILVEA_RUN_BUILD_DIR:+ILVEA_RUN_BUILD_DIR="$ILVEA_RUN_BUILD_DIR"} \
      bash "$0" "$@"
  fi
fi

mkdir -p "$build"
log="$build/build.log"
[ -x "$build/ilvea" ] || echo "run.sh: building Ilvea (log: $log)" >&2
if ! {
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DILVEA_BUILD_TESTS=OFF -DILVEA_BUILD_BENCH=OFF -DILVEA_BUILD_FUZZ=OFF &&
    cmake --build "$build" --target ilvea
} >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "run.sh: the build failed (log: $log)" >&2
  exit 1
fi

data="${XDG_DATA_HOME:-$HOME/.local/share}/ilvea"
mkdir -p "$data"
copied=0
for f in "$repo"/sample-data/*; do
  [ -f "$f" ] || continue
  [ -e "$data/$(basename "$f")" ] && continue
  cp "$f" "$data/"
  copied=$((copied + 1))
done
[ "$copied" -eq 0 ] || echo "run.sh: Ilvea's data folder $data: $copied sample files copied in" >&2

cd "$data"
exec "$build/ilvea" "$@"
