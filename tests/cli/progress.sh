#!/usr/bin/env bash
# kvpack build's progress: drawn on a terminal (pictures done, bytes written, time left),
# absent when standard error is no terminal or with --quiet.
. "$(dirname "$0")/lib.sh"

printf 'MZ stand-in program\0' >"$WORK/program.exe"
mapfile -t photos < <(ls "$PHOTOS"/*.jpg | sort | head -4)
build=("$KVPACK" build --program "$WORK/program.exe" --pictures "${photos[@]}" --design 640x480)

# on_terminal FILE COMMAND...: runs COMMAND with a terminal as its output; FILE gets it.
on_terminal() { local out=$1; shift; script -qec "$(printf '%q ' "$@")" /dev/null >"$out" </dev/null; }

check "build on a terminal" on_terminal "$WORK/tty" "${build[@]}" --out "$WORK/A.scr"
check "the progress counts every picture" grep -q 'pictures \[#*\] 4/4, [0-9.]* [MK]B written, 0:00 left' "$WORK/tty"
check "the progress starts at none done" grep -q 'pictures \[\.*\] 0/4, 0 bytes written, --:-- left' "$WORK/tty"
check "the summary follows" grep -q 'A.scr: [0-9]* bytes, 4 pictures' "$WORK/tty"

check "build --quiet on a terminal" on_terminal "$WORK/quiet" "${build[@]}" --out "$WORK/B.scr" --quiet
check "--quiet draws nothing" test ! -s "$WORK/quiet"
check "the same file either way" cmp -s "$WORK/A.scr" "$WORK/B.scr"

"${build[@]}" --out "$WORK/C.scr" >"$WORK/stdout" 2>"$WORK/stderr"
check "no terminal: no progress" test ! -s "$WORK/stderr"
check "no terminal: the summary" grep -q 'C.scr: [0-9]* bytes, 4 pictures' "$WORK/stdout"
finish
