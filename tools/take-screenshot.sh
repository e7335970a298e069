#!/usr/bin/env bash
# Takes docs/screenshot.png: Ilvea in Xvfb with openbox, in a copy of the
# sample data, after one short exchange.
#
# usage: tools/take-screenshot.sh [--dark] <path-to-ilvea> [output.png]
#   --dark  under a dark colour scheme: qt6ct's "darker" (package qt6ct)
set -euo pipefail
dark=false
if [ "${1:-}" = "--dark" ]; then
  dark=true
  shift
fi
here="$(cd "$(dirname "$0")/.." && pwd)"
ilvea="$(realpath "$1")"
out="$(realpath -m "${2:-$here/docs/screenshot.png}")"
work="$(mktemp -d /tmp/ilvea-shot.XXXXXX)"
trap 'rm -rf "$work"' EXIT
cp "$here"/sample-data/* "$work/"
mkdir -p "$(dirname "$out")"
export XDG_RUNTIME_DIR="$work"
export XDG_CONFIG_HOME="$work/config"
unset QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE
if $dark; then
  scheme=/usr/share/qt6ct/colors/darker.conf
  [ -f "$scheme" ] || { echo "--dark needs qt6ct (apt-get install qt6ct)" >&2; exit 1; }
  mkdir -p "$XDG_CONFIG_HOME/qt6ct"
  printf '[Appearance]\ncolor_scheme_path=%s\ncustom_palette=true\nstyle=Fusion\n' "$scheme" \
    > "$XDG_CONFIG_HOME/qt6ct/qt6ct.conf"
  export QT_QPA_PLATFORMTHEME=qt6ct
fi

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
