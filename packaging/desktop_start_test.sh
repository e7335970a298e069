#!/usr/bin/env bash
# A start from the desktop menu (Exec=ilvea --desktop) of an installed Ilvea
# runs in $XDG_DATA_HOME/ilvea, filled from <prefix>/share/ilvea the first
# time and never overwritten later. Without a display the program chats on
# standard input/output, which lets this test drive it.
#
# usage: desktop_start_test.sh <build-dir>
# Exits 77 (skipped) while the program does not know --desktop.
set -uo pipefail
build="$1"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
work="$(mktemp -d /tmp/ilvea-desktop.XXXXXX)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export XDG_RUNTIME_DIR="$work"

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; exit 1; }
if ! "$prefix/bin/ilvea" --help 2>/dev/null | grep -q -- --desktop; then
  echo "ilvea does not offer --desktop yet: skipped"
  exit 77
fi

home="$work/home"
mkdir -p "$home"
data="$work/xdg-data/ilvea"

# First start: the data directory is created and filled; the program runs in it.
out="$(cd / && printf 'who are you\n' | HOME="$home" XDG_DATA_HOME="$work/xdg-data" \
  "$prefix/bin/ilvea" --desktop 2>"$work/err")"
rc=$?
[ "$rc" -eq 0 ] || fail "first start: exit code $rc; $(cat "$work/err")"
printf '%s\n' "$out" | grep -qx 'I am ilvea.' || fail "first start: answer: $out"
for f in "$prefix"/share/ilvea/*; do
  name="$(basename "$f")"
  [ -f "$data/$name" ] || { fail "$name not copied to the data directory"; continue; }
  [ "$name" = memory.txt ] || cmp -s "$f" "$data/$name" || fail "$name differs from the installed copy"
done
tail -c 26 "$data/memory.txt" | cmp -s - <(printf 'who are you ~ i am ilvea\r\n') ||
  fail "the exchange was not learnt in the data directory"
[ -f "$data/log.txt" ] || fail "no log.txt in the data directory"
[ ! -e /log.txt ] || fail "log.txt written to the working directory of the launcher"

# Second start: the user's files stay as they are; a sample file that is
# missing (a first fill cut short, or removed) is copied again.
printf 'mine ~ only mine\r\n' >"$data/memory.txt"
rm "$data/help.txt"
printf '' | HOME="$home" XDG_DATA_HOME="$work/xdg-data" "$prefix/bin/ilvea" --desktop >/dev/null 2>"$work/err"
rc=$?
[ "$rc" -eq 0 ] || fail "second start: exit code $rc; $(cat "$work/err")"
[ "$(head -c 18 "$data/memory.txt")" = "$(printf 'mine ~ only mine\r\n')" ] || fail "second start replaced memory.txt"
cmp -s "$prefix/share/ilvea/help.txt" "$data/help.txt" || fail "second start did not copy the missing help.txt"

# Without XDG_DATA_HOME the data lives in ~/.local/share/ilvea.
printf '' | env -u XDG_DATA_HOME HOME="$home" "$prefix/bin/ilvea" --desktop >/dev/null 2>"$work/err"
[ -f "$home/.local/share/ilvea/ilvea0.jpg" ] || fail "no data directory in ~/.local/share/ilvea"

if [ "$failures" -ne 0 ]; then echo "$failures check(s) failed" >&2; exit 1; fi
echo "desktop start: all checks passed"
