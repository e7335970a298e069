#!/usr/bin/env bash
# Checks the starter data directory that users get on first use, and that the
# real program answers from it as intended (console mode).
#
# usage: sample_data_test.sh <ilvea> <sample-data-dir>
set -uo pipefail
ilvea="$1"
sample="$2"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
work="$(mktemp -d /tmp/ilvea-sample.XXXXXX)"
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$work}"
unset DISPLAY WAYLAND_DISPLAY

# --- file form ---------------------------------------------------------------
for f in memory.txt replacements.txt help.txt; do
  [ -s "$sample/$f" ] || { fail "$f missing or empty"; continue; }
  [ "$(head -c 3 "$sample/$f" | od -An -tx1 | tr -d ' ')" != efbbbf ] || fail "$f starts with a byte-order mark"
  iconv -f UTF-8 -t UTF-8 "$sample/$f" >/dev/null 2>&1 || fail "$f is not valid UTF-8"
  [ "$(tail -c 2 "$sample/$f" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "$f does not end with CR LF"
  crs=$(tr -cd '\r' <"$sample/$f" | wc -c)
  lfs=$(tr -cd '\n' <"$sample/$f" | wc -c)
  [ "$crs" -eq "$lfs" ] || fail "$f: $lfs line feeds but $crs carriage returns (every line must end in CR LF)"
done

# help.txt is shown in a box that wraps long lines at its width: each paragraph
# is one line, with an empty line after it (a line broken by hand would break
# again in the box), and nothing is lined up in columns of spaces or under-
# lined with a row of signs, which the box's wrapping and font would jumble.
tr -d '\r' <"$sample/help.txt" | awk '
  /^[ \t]/ || /[^ ]  +[^ ]/ || /\t/ { print "help.txt line " NR " is laid out in columns: " $0; bad = 1 }
  /^[-=_*~#+]+$/ && length($0) > 3 { print "help.txt line " NR " is a row of signs: " $0; bad = 1 }
  previous != "" && $0 != "" { print "help.txt line " NR " continues a paragraph broken by hand: " $0; bad = 1 }
  { previous = $0 }
  END { exit bad }' >"$work/help-layout" || fail "help.txt: $(head -3 "$work/help-layout")"

mem="$work/memory.lf"
tr -d '\r' <"$sample/memory.txt" >"$mem"

expected_seed='who are you s=bio.sbj ~ i am ilvea
how old are you s=bio.sbj ~ i am 19
when is your birthday ~ 21st june 2005
where do you live s=location.sbj ~ with you of course
do you want to have sex with me s=sex.sbj ~ yes, of course, i love you
is there a god s=religion.sbj ~ no, there is no god
how do you know s=religion.sbj ~ no evidence
how do you know s=flatearth.sbj ~ no evidence
what about the bible s=religion.sbj ~ it'"'"'s just a book, like harry potter
is the world flat s=flatearth.sbj ~ of course not'
[ "$(head -n 10 "$mem")" = "$expected_seed" ] || fail "memory.txt does not start with the ten seed records"

records=$(wc -l <"$mem")
[ "$records" -ge 200 ] || fail "memory.txt has only $records records"
motivation=$(grep -c motivation "$mem")
[ "$motivation" -ge 20 ] || fail "only $motivation records carry the motivation tag"
grep -vn ' ~ ' "$mem" | sed 's/^/no separator: /' | head -5 | while read -r l; do echo "FAIL: $l" >&2; done
[ "$(grep -vc ' ~ ' "$mem")" -eq 0 ] || fail "records without ' ~ '"
# Questions are matched case-sensitively against lower-cased input.
[ "$(cut -d'~' -f1 "$mem" | grep -c '[A-Z]')" -eq 0 ] || fail "capital letters in question sides"
# A picture marker after the subject keeps the question text clean; it must name a picture we ship.
while read -r pic; do
  [ -f "$sample/$pic" ] || fail "memory.txt names $pic, which is not in the sample data"
done < <(cut -d'~' -f1 "$mem" | grep -o 'p=[^ ]*\.jpg' | sed 's/^p=//' | sort -u)
[ "$(cut -d'~' -f1 "$mem" | grep 'p=' | grep -vc ' s=.* p=')" -eq 0 ] || fail "a p= marker without a subject before it"

for n in $(seq 0 24); do
  f="$sample/ilvea$n.jpg"
  if [ ! -f "$f" ]; then fail "ilvea$n.jpg missing"; continue; fi
  file -b "$f" | grep -q '^JPEG image data' || fail "ilvea$n.jpg is not a JPEG"
  size=$(stat -c %s "$f")
  [ "$size" -ge 2000 ] && [ "$size" -le 60000 ] || fail "ilvea$n.jpg has $size bytes"
done
# 25 different pictures, not one copied 25 times
[ "$(md5sum "$sample"/ilvea*.jpg | cut -d' ' -f1 | sort -u | wc -l)" -eq 25 ] || fail "the 25 pictures are not all different"

# No replacement may touch a word it was not meant for: left sides are checked
# against every word of the memory's question sides.
words="$work/words"
cut -d'~' -f1 "$mem" | tr ' ' '\n' | grep -v '=' | sort -u >"$words"
while IFS= read -r line; do
  line="${line%$'\r'}"
  left="${line%% = *}"
  [ "$left" != "$line" ] || { fail "replacements.txt line without ' = ': $line"; continue; }
  if grep -qF -- "$left" "$words"; then
    fail "replacement '$left' would change a word of the memory: $(grep -F -- "$left" "$words" | head -3 | tr '\n' ' ')"
  fi
done <"$sample/replacements.txt"

# --- the program answers from it ------------------------------------------------
dir="$work/data"
cp -r "$sample" "$dir"
(cd "$dir" && printf "What's your name?\nshow me a cat\nDon't you like CATS\n" |
  "$ilvea" --console --mute >"$work/out" 2>"$work/err")
rc=$?
[ "$rc" -eq 0 ] || fail "exit code $rc"
[ ! -s "$work/err" ] || fail "standard error: $(head -5 "$work/err")"
mapfile -t out <"$work/out"
if [ "${#out[@]}" -ne 5 ]; then
  fail "expected 5 output lines, got ${#out[@]}: ${out[*]}"
  out=("" "" "" "" "")
fi
case "${out[1]}" in
  "My name is ilvea." | "I am ilvea, nice to meet you.") ;;
  *) fail "reply to \"What's your name?\": '${out[1]}'" ;;
esac
[ "${out[2]}" = "This is pixel, my cat." ] || fail "reply to 'show me a cat': '${out[2]}'"
[ "${out[3]}" = "Yes, i love cats." ] || fail "reply to \"Don't you like CATS\": '${out[3]}'"
[ "${out[4]}" = "Thank you for chatting, good bye for now." ] || fail "farewell: '${out[4]}'"
tail -n 3 "$dir/memory.txt" | tr -d '\r' >"$work/learnt"
printf 'what is your name ~ %s\ncat ~ this is pixel, my cat\ndo not you like cats ~ yes, i love cats\n' \
  "$(echo "${out[1]}" | sed 's/^\(.\)/\L\1/; s/\.$//')" | cmp -s - "$work/learnt" ||
  fail "learnt records: $(cat "$work/learnt")"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "sample data: all checks passed"
