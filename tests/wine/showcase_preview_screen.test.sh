#!/usr/bin/env bash
# The preview as the user sees it: kvpreviewhost holds the real preview window inside a
# host window of its own process, where Wine draws it (a host in another process, as in
# showcase_preview, shows nothing on the X display). The show is appended by kvpack to the
# host program itself, which is the file the preview reads its package from.
#
# A 320x240 host (magenta, in a dark grey frame) and three plain pictures: red 400x300,
# green 400x300 and blue 300x400. Each picture must fill the host as large as it fits with
# its proportions kept (the portrait with black bars left and right), stay for the
# interval, and give way to the next, in package order, round to the first again; and
# nothing of the preview may show outside the host.
set -uo pipefail
. "$(dirname "$0")/gui-lib.sh"
gui_init "$@"
[ -f "$BINDIR/kvpreviewhost.exe" ] || { echo "missing $BINDIR/kvpreviewhost.exe"; exit 1; }

HOST_W=320 HOST_H=240
FRAME=404040  # the host program's frame around the host window
M=10          # the frame's strip kept around the host in each cut-out

# make_host_show NAME KVPACK-BUILD-ARGS...: the host program with a show appended; prints
# its path.
make_host_show() { SAVER_PROGRAM="$BINDIR/kvpreviewhost.exe" make_saver "$@"; }

# start_host FILE: starts the host program with its show and waits for the preview inside
# the host. Sets HOST_PID, HOST_DONE (touch it to take the host away) and HX HY, the
# host's top-left corner on screen.
start_host() {
  HOST_DONE="$WORK/$(basename "$1").done"
  start_program "$1" "$HOST_W" "$HOST_H" --until "$(winpath "$HOST_DONE")"
  HOST_PID=$PROGRAM_PID
  local top= inner= rect=
  poll 20 eval 'top=$(probe windows --all | awk -F"\t" "\$3 == \"KvPreviewHost\" && \$4 == \"kvpreviewhost\" {print \$1}" | head -1); [ -n "$top" ]' \
    || { fail "no host program window"; return 1; }
  # children prints: hwnd, class, text, rect (screen x,y,w,h), visibility
  inner=$(probe children "$top" | awk -F'\t' '$3 == "host" {print $1}' | head -1)
  rect=$(probe children "$top" | awk -F'\t' '$3 == "host" {print $4}' | head -1)
  [ -n "$inner" ] || { fail "no host window"; return 1; }
  expect "the host is ${HOST_W}x${HOST_H}" "$(cut -d, -f3,4 <<<"$rect")" "$HOST_W,$HOST_H"
  HX=$(cut -d, -f1 <<<"$rect") HY=$(cut -d, -f2 <<<"$rect")
  local preview=
  poll 20 eval 'preview=$(probe children "$inner" | awk -F"\t" "\$2 == \"KestrelviewWindow\" && \$5 == \"visible\"" | head -1); [ -n "$preview" ]' \
    || { fail "no preview window inside the host"; return 1; }
  expect "the preview covers the host from its top-left corner" "$(cut -f4 <<<"$preview")" "$rect"
}

# host_shot NAME: a screenshot cut to the host and a strip of M pixels of the frame
# around it; prints its file. Inside it the host starts at (M, M).
host_shot() {
  local full="$WORK/screen.png" out="$SHOTS/$1.png"
  import -window root "$full" 2>/dev/null || return 1
  convert "$full" -crop "$((HOST_W + 2 * M))x$((HOST_H + 2 * M))+$((HX - M))+$((HY - M))" +repage "$out" || return 1
  printf '%s' "$out"
}

# The frame strip around the host is untouched: the preview draws only inside its host.
frame_intact() {
  local f=$1 w=$((HOST_W + 2 * M)) h=$((HOST_H + 2 * M))
  near "$(region_mean "$f" 0 0 "$w" $((M - 2)))" $FRAME 6 &&
    near "$(region_mean "$f" 0 $((h - M + 2)) "$w" $((M - 2)))" $FRAME 6 &&
    near "$(region_mean "$f" 0 0 $((M - 2)) "$h")" $FRAME 6 &&
    near "$(region_mean "$f" $((w - M + 2)) 0 $((M - 2)) "$h")" $FRAME 6
}

# filled FILE RRGGBB: the whole host shows that colour, up to its edges and corners.
filled() {
  local f=$1 c=$2 x1=$((M + 1)) y1=$((M + 1)) x2=$((M + HOST_W - 2)) y2=$((M + HOST_H - 2))
  near "$(region_mean "$f" $M $M $HOST_W $HOST_H)" "$c" 24 &&
    near "$(pixel "$f" $x1 $y1)" "$c" 40 && near "$(pixel "$f" $x2 $y1)" "$c" 40 &&
    near "$(pixel "$f" $x1 $y2)" "$c" 40 && near "$(pixel "$f" $x2 $y2)" "$c" 40
}

# The 300x400 picture fitted into 320x240 is 180x240 (300 * 240 / 400) at x 70: black
# bars of 70 pixels on either side (4 pixels of slack at the picture's edges).
portrait_fitted() {
  local f=$1
  is_black "$f" $M $M 66 $HOST_H && is_black "$f" $((M + 254)) $M 66 $HOST_H &&
    near "$(region_mean "$f" $((M + 74)) $M 172 $HOST_H)" 0000ff 24 &&
    near "$(pixel "$f" $((M + 72)) $((M + 1)))" 0000ff 40 &&
    near "$(pixel "$f" $((M + 247)) $((M + HOST_H - 2)))" 0000ff 40
}

# What the host shows now: red, green, portrait (each fully on screen), or mixed (a
# transition, or anything else). Keeps the screenshot as NAME.png.
classify() {
  local f
  f=$(host_shot "$1") || { echo none; return; }
  if filled "$f" ff0000; then echo red
  elif filled "$f" 00ff00; then echo green
  elif portrait_fitted "$f"; then echo portrait
  else echo mixed
  fi
}

# wait_for PICTURE SECONDS: polls until the host shows PICTURE; its screenshot stays as
# PICTURE.png (or the last one looked at as PICTURE-missed.png), and SEEN_AT is the time
# it was seen.
wait_for() {
  local end=$((SECONDS + $2)) now
  while [ $SECONDS -lt "$end" ]; do
    now=$(classify sample)
    if [ "$now" = "$1" ]; then
      SEEN_AT=$(date +%s.%N)
      mv "$SHOTS/sample.png" "$SHOTS/$1.png"
      return 0
    fi
    sleep 0.2
  done
  mv "$SHOTS/sample.png" "$SHOTS/$1-missed.png" 2>/dev/null  # the last look, for the failure
  return 1
}

# --- a picture show ----------------------------------------------------------------------
convert -size 400x300 xc:red "$WORK/a-red.jpg"
convert -size 400x300 xc:lime "$WORK/b-green.jpg"
convert -size 300x400 xc:blue "$WORK/c-portrait.jpg"
# Stored as they are (not fitted to a design size), so that the preview fits them itself.
show=$(make_host_show pictures --pictures "$WORK/a-red.jpg" "$WORK/b-green.jpg" "$WORK/c-portrait.jpg" \
  --interval 3 --no-resize) || exit 1
start_host "$show" || finish

check "the first picture fills the host" wait_for red 15
if [ -f "$SHOTS/red.png" ]; then
  check "nothing of the preview outside the host (red)" frame_intact "$SHOTS/red.png"
  # Interval 3: the picture stays at least two whole ticks after its transition ended.
  sleep "$(awk -v t="$SEEN_AT" -v n="$(date +%s.%N)" 'BEGIN { d = t + 1.5 - n; print (d > 0 ? d : 0) }')"
  expect "the picture is still there 1.5 s after it was first seen whole" "$(classify red-later)" red
fi
check "then the second picture fills the host" wait_for green 15
check "then the portrait picture, fitted between black bars" wait_for portrait 15
[ -f "$SHOTS/portrait.png" ] && check "nothing of the preview outside the host (portrait)" frame_intact "$SHOTS/portrait.png"
check "then the first picture again" wait_for red 15

# The host goes: the preview closes with it, and so the host program ends.
touch "$HOST_DONE"
check "the host program ends after its host window went" wait_ended "$HOST_PID" 10

# --- a movie show ------------------------------------------------------------------------
# The preview plays the first movie: a 6-second test pattern by ffmpeg, its 320x240 stage
# filling the host as ffmpeg decodes it, with its frame counter moving.
MOVIES=${KV_MOVIE_FIXTURES:-}
# like_pattern FILE: the host's part of the cut-out is ffmpeg's first test-pattern frame
# within a mean error of 5 %.
like_pattern() {
  local host mae
  host=$(mktemp "$WORK/host.XXXX.png")
  convert "$1" -crop "${HOST_W}x${HOST_H}+$M+$M" +repage "$host"
  mae=$(compare -metric MAE "$host" "$MOVIES/testsrc-0001.png" null: 2>&1 | sed -n 's/.*(\([0-9.e+-]*\)).*/\1/p')
  rm -f "$host"
  awk -v m="${mae:-1}" 'BEGIN { exit !(m < 0.05) }'
}
ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=10 -t 6 -c:v mjpeg -f swf "$WORK/pattern.swf" ||
  { fail "ffmpeg could not write the movie"; finish; }
show=$(make_host_show movie --flash "$WORK/pattern.swf") || exit 1
if start_host "$show"; then
  check "movie: the first movie fills the host as ffmpeg decodes it" \
    poll 10 eval 'f=$(host_shot movie) && like_pattern "$f"'
  a=$(host_shot counter-a); sleep 1.2; b=$(host_shot counter-b)
  # The counter digit, right of the middle of the 320x240 stage.
  check "movie: its frame counter moves" differs "$a" "$b" $((M + 250)) $((M + 85)) 40 70
  check "movie: nothing of the preview outside the host" frame_intact "$b"
  touch "$HOST_DONE"
  check "movie: the host program ends after its host window went" wait_ended "$HOST_PID" 10
fi

finish
