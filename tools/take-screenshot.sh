#!/usr/bin/env bash
# Takes docs/screenshot.png: Ilvea in Xvfb with openbox, in a copy of the
# sample data, after one short exchange.
#
# usage: tools/take-screenshot.sh <path-to-ilvea> [output.png]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
ilvea="$(realpath "$1")"
out="$(realpath -m "${2:-$here/docs/screenshot.png}")"
work="$(mktemp -d /tmp/ilvea-shot.XXXXXX)"
trap 'rm -rf "$work"' EXIT
cp "$here"/sample-data/* "$work/"
mkdir -p "$(dirname "$out")"
export XDG_RUNTIME_DIR="$work"

xvfb-run -a -s "-screen 0 1024x600x24" bash -c '
  set -e
  openbox --sm-disable >/dev/null 2>&1 &
  for _ in $(seq 200); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.05; done
  cd "$1"
  "$2" >/dev/null 2>&1 &
  app=$!
  # Without a sound device the program first says that speech is unavailable:
  # confirm that notice, then wait for the main window.
  win=""
  for _ in $(seq 100); do
    for notice in $(xdotool search --onlyvisible --pid "$app" --name "^Ilvea\$" 2>/dev/null); do
      xdotool windowactivate --sync "$notice" key Return 2>/dev/null || true
    done
    win=$(xdotool search --onlyvisible --pid "$app" --name "^Ilvea \\(V" 2>/dev/null | head -1) || true
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || { echo "no main window" >&2; exit 1; }
  sleep 1.5                                   # the greeting comes after half a second
  xdotool windowactivate --sync "$win"
  xdotool type --delay 40 "Do you have a pet?"
  xdotool key Return
  sleep 1.5
  import -frame -window "$win" "$3"
  kill "$app"
' shot "$work" "$ilvea" "$out"
echo "screenshot written to $out"
