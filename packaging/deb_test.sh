#!/usr/bin/env bash
# The Debian package: built by cpack, its file list, its dependencies (from
# dpkg-shlibdeps) and a lintian run without errors.
#
# usage: deb_test.sh <build-dir> <sample-data-dir> <application-id>
set -uo pipefail
build="$1"
sample="$2"
app_id="$3"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
work="$(mktemp -d /tmp/ilvea-deb.XXXXXX)"
trap 'rm -rf "$work"' EXIT

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; exit 1; }
debs=("$work"/out/*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || { fail "expected one .deb, got: ${debs[*]}"; exit 1; }
deb="${debs[0]}"
echo "package: $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = ilvea ] || fail "Package: $(field Package)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
case "$(basename "$deb")" in ilvea_*_"$(dpkg --print-architecture)".deb) ;; *) fail "file name $(basename "$deb")" ;; esac
depends="$(field Depends)"
echo "Depends: $depends"
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libespeak-ng1 'libicu[0-9]' libstdc\\+\\+6 libc6 espeak-ng-data; do
  printf '%s' "$depends" | grep -Eq "(^|, )$lib" || fail "Depends lacks $lib"
done

# Without Qt's Wayland plugin a Wayland session falls back to XWayland; with it
# the window is native.
# The desktop's speech service and the Wayland plugin are recommended, not required.
[ "$(field Recommends)" = "speech-dispatcher, speech-dispatcher-espeak-ng, qt6-wayland" ] ||
  fail "Recommends: $(field Recommends)"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$' | sort >"$work/files"
expect=(
  /usr/bin/ilvea
  "/usr/share/applications/$app_id.desktop"
  "/usr/share/metainfo/$app_id.metainfo.xml"
  "/usr/share/icons/hicolor/scalable/apps/$app_id.svg"
  /usr/share/man/man1/ilvea.1.gz
  /usr/share/doc/ilvea/copyright
  /usr/share/doc/ilvea/changelog.Debian.gz
)
for size in 16 24 32 48 64 128 256; do expect+=("/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"); done
for f in "$sample"/*; do expect+=("/usr/share/ilvea/$(basename "$f")"); done
printf '%s\n' "${expect[@]}" | sort >"$work/expected"
if ! cmp -s "$work/files" "$work/expected"; then
  fail "file list differs (< in package, > expected):"
  diff "$work/files" "$work/expected" >&2
fi

# The binary in the package is stripped.
mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
file -b "$work/root/usr/bin/ilvea" | grep -q ', stripped' || fail "binary not stripped: $(file -b "$work/root/usr/bin/ilvea")"

# What desktop tools and software centres read, as the package holds it.
desktop-file-validate "$work/root/usr/share/applications/$app_id.desktop" >"$work/validate" 2>&1 &&
  [ ! -s "$work/validate" ] || { cat "$work/validate" >&2; fail "desktop-file-validate"; }
appstreamcli validate --no-net --pedantic "$work/root/usr/share/metainfo/$app_id.metainfo.xml" \
  >"$work/appstream" 2>&1 || { cat "$work/appstream" >&2; fail "appstreamcli validate"; }
grep -E '^[EW]:' "$work/appstream" >&2 && fail "appstreamcli reports errors or warnings"

# The manual page, as man shows it, names the package's own paths.
MANWIDTH=100 man -l "$work/root/usr/share/man/man1/ilvea.1.gz" 2>"$work/man.err" | col -b >"$work/man.txt"
[ -s "$work/man.txt" ] || { cat "$work/man.err" >&2; fail "man cannot show the manual page"; }
for path in /usr/share/ilvea .local/share/ilvea; do
  grep -qF "$path" "$work/man.txt" || fail "man ilvea does not name $path"
done
grep -qF /usr/local "$work/man.txt" && fail "man ilvea names /usr/local: $(grep -F /usr/local "$work/man.txt")"
for section in ENVIRONMENT "EXIT STATUS" FILES; do
  grep -qx "$section" "$work/man.txt" || fail "man ilvea has no $section section"
done
grep -q 'every start' "$work/man.txt" || fail "man ilvea does not say the sample files are filled in at every start"

lintian --tag-display-limit 0 --fail-on error "$deb" >"$work/lintian" 2>&1
rc=$?
cat "$work/lintian"
[ "$rc" -eq 0 ] || fail "lintian reports errors (exit $rc)"
grep -q '^E:' "$work/lintian" && fail "lintian error tags"

if [ "$failures" -ne 0 ]; then echo "$failures check(s) failed" >&2; exit 1; fi
echo "deb: all checks passed"
