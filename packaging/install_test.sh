#!/usr/bin/env bash
# `cmake --install` into a temporary prefix puts every file where a desktop
# expects it, and the installed pieces are valid.
#
# usage: install_test.sh <build-dir> <sample-data-dir> <application-id>
set -uo pipefail
build="$1"
sample="$2"
app_id="$3"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
work="$(mktemp -d /tmp/ilvea-install.XXXXXX)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; exit 1; }

expect=(
  bin/ilvea
  "share/applications/$app_id.desktop"
  "share/metainfo/$app_id.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$app_id.svg"
  share/man/man1/ilvea.1.gz
  share/doc/ilvea/copyright
  share/doc/ilvea/changelog.Debian.gz
)
for size in 16 24 32 48 64 128 256; do expect+=("share/icons/hicolor/${size}x${size}/apps/$app_id.png"); done
for f in "$sample"/*; do expect+=("share/ilvea/$(basename "$f")"); done
for f in "${expect[@]}"; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
# Nothing else: no tests, benchmarks, headers or hidden files.
(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) >"$work/installed"
printf '%s\n' "${expect[@]}" | sort >"$work/expected"
extra="$(comm -23 "$work/installed" "$work/expected")"
[ -z "$extra" ] || fail "unexpected files installed: $extra"

[ -x "$prefix/bin/ilvea" ] || fail "bin/ilvea is not executable"
for f in "$sample"/*; do
  cmp -s "$f" "$prefix/share/ilvea/$(basename "$f")" || fail "share/ilvea/$(basename "$f") differs from the sample data"
done
[ "$(find "$prefix/share/ilvea" -type f ! -perm -0444 | wc -l)" -eq 0 ] || fail "sample data not readable by everyone"

# Desktop entry: valid, and it starts the program in desktop mode with our icon.
desktop="$prefix/share/applications/$app_id.desktop"
desktop-file-validate "$desktop" >"$work/validate" 2>&1 || { cat "$work/validate" >&2; fail "desktop-file-validate"; }
[ ! -s "$work/validate" ] || { cat "$work/validate" >&2; fail "desktop-file-validate printed hints"; }
grep -qx 'Name=Ilvea' "$desktop" || fail "desktop entry: Name"
grep -qx 'Exec=ilvea --desktop' "$desktop" || fail "desktop entry: Exec"
grep -qx "Icon=$app_id" "$desktop" || fail "desktop entry: Icon"
grep -q '^Categories=.*Utility' "$desktop" || fail "desktop entry: Categories"
grep -q '^Comment=.' "$desktop" || fail "desktop entry: Comment"

# AppStream metainfo: valid (no network: URLs are not fetched), and it names
# the desktop entry, the program and the version built.
metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
appstreamcli validate --no-net --pedantic "$metainfo" >"$work/appstream" 2>&1 ||
  { cat "$work/appstream" >&2; fail "appstreamcli validate"; }
grep -E '^[EW]:' "$work/appstream" >&2 && fail "appstreamcli reports errors or warnings"
for part in "<id>$app_id</id>" "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" \
  "<binary>ilvea</binary>" "<release version=\"$("$prefix/bin/ilvea" --version | sed -n '1s/^[^0-9]*//p')\"" \
  '<content_rating type="oars-1.1">' '<screenshot type="default">' '<description>'; do
  grep -qF -- "$part" "$metainfo" || fail "metainfo lacks $part"
done

# Icons: real PNGs of the size their directory promises, and an SVG.
for size in 16 24 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  file -b "$png" | grep -q "^PNG image data, $size x $size" || fail "icon ${size}x${size}: $(file -b "$png")"
done
file -b "$prefix/share/icons/hicolor/scalable/apps/$app_id.svg" | grep -q SVG || fail "scalable icon is not SVG"

# Manual page: formats without a single warning and covers what users need.
man="$prefix/share/man/man1/ilvea.1.gz"
if zcat "$man" | groff -man -Tutf8 -ww -z 2>"$work/groff"; then
  [ ! -s "$work/groff" ] || { cat "$work/groff" >&2; fail "groff warnings in the manual page"; }
else
  fail "groff cannot format the manual page"
fi
zcat "$man" | groff -man -Tascii -P-c -P-b -P-u 2>/dev/null | col -b >"$work/man.txt"
for word in --console --trace --mute --desktop "-h, --help" memory.txt replacements.txt log.txt help.txt \
  .local/share/ilvea /usr/share/ilvea "NAME" "SYNOPSIS" "FILES" "ENVIRONMENT" "EXIT STATUS" \
  XDG_DATA_HOME XDG_RUNTIME_DIR QT_QPA_PLATFORM ILVEA_VOICE qt6-wayland; do
  grep -qF -- "$word" "$work/man.txt" || fail "manual page does not mention $word"
done
grep -q '@[A-Z_]*@' "$work/man.txt" && fail "manual page has unfilled placeholders"
grep -q '/usr/local' "$work/man.txt" && fail "manual page names /usr/local"

# -h is --help.
"$prefix/bin/ilvea" -h >"$work/h" 2>&1 || fail "ilvea -h: exit code $?"
"$prefix/bin/ilvea" --help >"$work/help" 2>&1
cmp -s "$work/h" "$work/help" || fail "ilvea -h differs from --help"
grep -q -- '--console' "$work/h" || fail "ilvea -h: $(head -c 200 "$work/h")"

# The installed program runs from the prefix: console mode in a data directory
# filled from the installed sample data.
data="$work/data"
cp -r "$prefix/share/ilvea" "$data"
out="$(cd "$data" && printf 'who are you\n' | XDG_RUNTIME_DIR="$work" "$prefix/bin/ilvea" --console --mute 2>"$work/err")"
rc=$?
[ "$rc" -eq 0 ] || fail "installed ilvea --console: exit code $rc; $(cat "$work/err")"
[ "$(printf '%s\n' "$out" | sed -n 2p)" = "I am ilvea." ] || fail "installed ilvea answered: $out"

if [ "$failures" -ne 0 ]; then echo "$failures check(s) failed" >&2; exit 1; fi
echo "install: all checks passed"
