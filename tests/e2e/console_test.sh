#!/usr/bin/env bash
# Console mode end to end: the real binary, fed through a pipe, in fresh data
# directories. Compares standard output, standard error, memory.txt and log.txt
# byte for byte.
#
# usage: console_test.sh <ilvea> <fixtures-dir>
set -uo pipefail
ilvea="$1"
fixtures="$2"
failures=0
work="$(mktemp -d /tmp/ilvea-console.XXXXXX)"
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$work}"
unset DISPLAY WAYLAND_DISPLAY

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# expect_file <label> <actual-file> <expected-bytes (printf format-free)>
expect_bytes() {
  local label="$1" actual="$2" expected="$3"
  if ! cmp -s "$actual" <(printf '%s' "$expected"); then
    fail "$label differs"
    echo "--- expected" >&2; printf '%s' "$expected" | od -c | head -40 >&2
    echo "--- actual" >&2; od -c "$actual" | head -40 >&2
  fi
}

# A TZ value under which the local hour is $1 right now.
tz_for_hour() {
  local utc offset
  utc=$((10#$(date -u +%H)))
  offset=$(( ($1 - utc + 36) % 24 - 12 ))   # -12 .. 11
  # POSIX TZ names the offset west of UTC, so the sign is turned round.
  if [ "$offset" -le 0 ]; then echo "ILV+$((-offset))"; else echo "ILV-$offset"; fi
}

# Keep clear of an hour boundary while a case runs.
avoid_hour_edge() {
  while [ "$(date -u +%M)" = 59 ] && [ "$((10#$(date -u +%S)))" -ge 50 ]; do sleep 1; done
}

CRLF=$'\r\n'
SEED="who are you s=bio.sbj ~ i am ilvea${CRLF}how old are you s=bio.sbj ~ i am 19${CRLF}when is your birthday ~ 21st june 2005${CRLF}where do you live s=location.sbj ~ with you of course${CRLF}do you want to have sex with me s=sex.sbj ~ yes, of course, i love you${CRLF}is there a god s=religion.sbj ~ no, there is no god${CRLF}how do you know s=religion.sbj ~ no evidence${CRLF}how do you know s=flatearth.sbj ~ no evidence${CRLF}what about the bible s=religion.sbj ~ it's just a book, like harry potter${CRLF}is the world flat s=flatearth.sbj ~ of course not${CRLF}"

# --- 1. first start in an empty directory, two turns, trace on ------------------
avoid_hour_edge
dir="$work/first"
mkdir "$dir"
(cd "$dir" && printf 'Who are you\nhow old are you\n' |
  TZ="$(tz_for_hour 10)" "$ilvea" --console --trace --mute >"$work/out" 2>"$work/err")
rc=$?
[ "$rc" -eq 0 ] || fail "first start: exit code $rc"
expect_bytes "first start: stdout" "$work/out" \
"Good morning.
I am ilvea.
I am 19.
Thank you for chatting, good bye for now.
"
# The second turn runs with the subject s=bio.sbj from the first: 40 for the
# words, 1 for the subject, 1 from the subject history at record index 1.
expect_bytes "first start: stderr (trace)" "$work/err" \
"processsing  who are you 
who are you s=bio.sbj ~ i am ilvea 30
processsing  how old are you 
how old are you s=bio.sbj ~ i am 19 42
"
expect_bytes "first start: memory.txt" "$dir/memory.txt" \
"${SEED}who are you ~ i am ilvea${CRLF}how old are you ~ i am 19${CRLF}"
expect_bytes "first start: log.txt" "$dir/log.txt" \
"user input:=  Who are you   bots response:= i am ilvea${CRLF}user input:=  how old are you   bots response:= i am 19${CRLF}"
listing="$(cd "$dir" && ls -A | tr '\n' ' ')"
[ "$listing" = "log.txt memory.txt " ] || fail "first start: files left in the data directory: $listing"

# --- 2. the greeting follows the local hour (TZ); no trace without --trace -------
for case in "0|" "1|Good morning." "11|Good morning." "12|Good afternoon." "17|Good afternoon." "18|Good evening. " "23|Good evening. "; do
  hour="${case%%|*}"
  greeting="${case#*|}"
  avoid_hour_edge
  dir="$work/hour$hour"
  mkdir "$dir"
  (cd "$dir" && TZ="$(tz_for_hour "$hour")" "$ilvea" --console --mute </dev/null >"$work/out" 2>"$work/err")
  rc=$?
  [ "$rc" -eq 0 ] || fail "hour $hour: exit code $rc"
  expect_bytes "hour $hour: stdout" "$work/out" "$greeting
Thank you for chatting, good bye for now.
"
  expect_bytes "hour $hour: stderr" "$work/err" ""
  expect_bytes "hour $hour: memory.txt" "$dir/memory.txt" "$SEED"
  expect_bytes "hour $hour: log.txt" "$dir/log.txt" ""
done

# --- 3. an existing memory is loaded, not seeded; CR LF input lines; empty line --
avoid_hour_edge
dir="$work/existing"
cp -r "$fixtures/seeded" "$dir"
printf 'x ~ y\r\n' >>"$dir/memory.txt"
# The empty line comes first: with no subject yet, no record scores at all.
(cd "$dir" && printf '\nIS THE WORLD FLAT\r\n' |
  TZ="$(tz_for_hour 15)" "$ilvea" --console --mute >"$work/out" 2>"$work/err")
rc=$?
[ "$rc" -eq 0 ] || fail "existing memory: exit code $rc"
expect_bytes "existing memory: stdout" "$work/out" \
"Good afternoon.
I am not sure.
Of course not.
Thank you for chatting, good bye for now.
"
expect_bytes "existing memory: stderr" "$work/err" ""
expect_bytes "existing memory: memory.txt" "$dir/memory.txt" \
"${SEED}x ~ y${CRLF} ~ i am not sure${CRLF}is the world flat ~ of course not${CRLF}"
expect_bytes "existing memory: log.txt" "$dir/log.txt" \
"user input:=     bots response:= i am not sure${CRLF}user input:=  IS THE WORLD FLAT   bots response:= of course not${CRLF}"

# --- 4. speech on (no --mute): the reply is spoken, or, on a machine without a
# sound device, speech is reported once and the chat goes on silently ----------
avoid_hour_edge
dir="$work/speaking"
mkdir "$dir"
(cd "$dir" && printf 'who are you\nis there a god\n' |
  TZ="$(tz_for_hour 20)" "$ilvea" --console >"$work/out" 2>"$work/err")
rc=$?
[ "$rc" -eq 0 ] || fail "speech on: exit code $rc; stderr: $(head -c 600 "$work/err")"
expect_bytes "speech on: stdout" "$work/out" \
"Good evening. 
I am ilvea.
No, there is no god.
Thank you for chatting, good bye for now.
"
# Standard error carries only the program's own reports, at most one about speech.
if grep -v '^ilvea: ' "$work/err" | grep -q .; then
  fail "speech on: foreign lines on standard error: $(grep -v '^ilvea: ' "$work/err" | head -3 | tr '\n' '|')"
fi
[ "$(grep -c -i speech "$work/err")" -le 1 ] || fail "speech on: speech reported more than once"
expect_bytes "speech on: log.txt" "$dir/log.txt" \
"user input:=  who are you   bots response:= i am ilvea${CRLF}user input:=  is there a god   bots response:= no, there is no god${CRLF}"

# --- 5. no platform a window could use: the console, with one line saying why,
# never the toolkit's abort ---------------------------------------------------
while IFS='|' read -r label variables; do
  dir="$work/no-platform-$label"
  mkdir "$dir"
  # shellcheck disable=SC2086  # the variables are words on purpose
  (cd "$dir" && printf 'who are you\n' | env $variables "$ilvea" >"$work/out" 2>"$work/err")
  rc=$?
  [ "$rc" -eq 0 ] || fail "$label: exit code $rc; stderr: $(head -c 600 "$work/err")"
  [ "$(sed -n 2p "$work/out")" = "I am ilvea." ] || fail "$label: stdout: $(head -c 300 "$work/out")"
  # The notice comes first; a machine without sound then reports speech.
  head -1 "$work/err" | grep -q '^ilvea: .*, chatting in the terminal instead$' &&
    [ "$(grep -c -v -i '^ilvea: speech' "$work/err")" -eq 1 ] ||
    fail "$label: not one notice: $(head -c 600 "$work/err")"
done <<'CASES'
nothing|QT_QPA_PLATFORM=
wayland-asked|QT_QPA_PLATFORM=wayland
wayland-session|XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=ilvea-no-compositor
dead-x|DISPLAY=:9731
CASES

# --- 6. typed at a terminal: one hint before the greeting; piped: none --------
dir="$work/terminal"
mkdir "$dir"
(cd "$dir" && printf 'who are you\n' |
  script -qec "'$ilvea' --console --mute 2>'$work/err'" /dev/null >"$work/out")
rc=$?
[ "$rc" -eq 0 ] || fail "terminal: exit code $rc"
expect_bytes "terminal: stderr" "$work/err" "Type a message and press Enter; Ctrl+D ends.
"
grep -q 'I am ilvea.' "$work/out" || fail "terminal: no reply: $(head -c 300 "$work/out")"
dir="$work/piped"
mkdir "$dir"
(cd "$dir" && printf 'who are you\n' | "$ilvea" --console --mute >"$work/out" 2>"$work/err")
[ ! -s "$work/err" ] || fail "piped: standard error: $(head -c 300 "$work/err")"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "console end-to-end: all checks passed"
