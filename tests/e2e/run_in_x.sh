#!/usr/bin/env bash
# Runs a command inside a private X server with a window manager and an
# accessibility bus, the way a desktop session would offer them:
#   Xvfb (xvfb-run -a) + D-Bus session + openbox + AT-SPI registry.
#
# usage: run_in_x.sh <command> [args...]
set -euo pipefail
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/ilvea-xdg.XXXXXX)}"
chmod 700 "$XDG_RUNTIME_DIR" 2>/dev/null || true
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS

exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  dbus-run-session -- bash -c '
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    for _ in $(seq 400); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.05; done
    wmctrl -m >/dev/null 2>&1 || { echo "window manager did not start" >&2; exit 2; }
    for _ in $(seq 200); do
      gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
      sleep 0.1
    done
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    export QT_QPA_PLATFORM=xcb
    set +e
    "$@"
    rc=$?
    kill "$wm" 2>/dev/null
    exit "$rc"
  ' run_in_x "$@"
