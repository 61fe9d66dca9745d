#!/usr/bin/env bash
# Flash shows whose movies run scripts, on the built-in player, in the 1024x768 show area
# at 128,128 of the 1280x1024 screen. The movies are our own writer's (swf_tags.py --write):
#   - scripted.swf: an orange square that only its frame scripts move (8 stage pixels a
#     frame, back to the left past 600). The show's square is seen at different places
#     over time, and each screenshot of the area is one of the frames kvpack movie draws
#     for the movie at the area's size;
#   - runaway.swf: a green stage whose first frame's script never ends. The show goes on
#     (the green is on screen seconds later) and a key still ends it;
#   - player.swf as the show's player movie, over bluestage.swf and scripted.swf: started with
#     start = "1", it loads the show's first movie (kvclip0.swf, the blue stage) from its
#     folder, so blue fills the area while the player movie plays; then the show goes on
#     through its movies to scripted.swf's orange square.
set -uo pipefail
. "$(dirname "$0")/gui-lib.sh"
gui_init "$@"
MOVIES=${KV_MOVIE_FIXTURES:-}
[ -f "$MOVIES/scripted.swf" ] && [ -f "$MOVIES/runaway.swf" ] && [ -f "$MOVIES/player.swf" ] && [ -f "$MOVIES/bluestage.swf" ] ||
  { echo "missing the scripted movie fixtures (KV_MOVIE_FIXTURES=$MOVIES)"; exit 1; }

AREA=1024x768+128+128
# area FILE OUT: the show area of a screenshot.
area() { convert "$1" -crop "$AREA" +repage "$2"; }
# square_at FILE: where the orange square is in a picture, "X Y W H" (W 0 when none).
square_at() {
  convert "$1" -fuzz 15% -fill black +opaque '#ff8000' -fill white -opaque '#ff8000' -format '%@' info: \
    2>/dev/null | sed -n 's/^\([0-9]*\)x\([0-9]*\)+\([0-9]*\)+\([0-9]*\).*/\3 \4 \1 \2/p'
}
# mae A B: the mean absolute error of two pictures of one size (0..1).
mae() { compare -metric MAE "$1" "$2" null: 2>&1 | sed -n 's/.*(\([0-9.e+-]*\)).*/\1/p'; }

# --- kvpack's frames of scripted.swf at the area's size, and where its square is in each:
# the square goes round in 76 frames, so the first 80 hold every picture the show can draw
FRAMES=$WORK/frames
"$KV_NATIVE_BIN/kvpack" movie --movie "$MOVIES/scripted.swf" --frames 1-80 --out "$FRAMES" --size 1024x768 \
  >"$WORK/kvpack-movie.log" 2>&1 || { fail "kvpack movie could not draw scripted.swf"; cat "$WORK/kvpack-movie.log"; finish; }
declare -A SQUARE_X SQUARE_Y SQUARE_SIZE
while read -r name w h x y; do
  [ "${w:-0}" -gt 0 ] && SQUARE_X[$FRAMES/$name]=$x SQUARE_Y[$FRAMES/$name]=$y SQUARE_SIZE[$FRAMES/$name]=${w}x$h
done < <(convert "$FRAMES"/*.png -fuzz 15% -fill black +opaque '#ff8000' -fill white -opaque '#ff8000' \
  -format '%f %@\n' info: 2>/dev/null | sed -n 's/^\([^ ]*\) \([0-9]*\)x\([0-9]*\)+\([0-9]*\)+\([0-9]*\).*/\1 \2 \3 \4 \5/p')
xs=$(printf '%s\n' "${SQUARE_X[@]}" | sort -un | wc -l)
check "kvpack: its frames show the square at many places (moved by the script)" test "$xs" -ge 40

# matches_kvpack SHOT: the show area of the screenshot is one of kvpack's frames: the square
# of the same size within 4 pixels of where a frame has it, and that frame's picture within
# a mean error of 0.08 % (half of what one frame's step of the square makes). Sets SEEN_X
# to the square's place on screen.
matches_kvpack() {
  local cut=$WORK/area.png x y w h f m dx dy
  area "$1" "$cut"
  read -r x y w h <<<"$(square_at "$cut")"
  [ "${w:-0}" -gt 0 ] || { echo "no square in $1"; return 1; }
  SEEN_X=$x
  for f in "${!SQUARE_X[@]}"; do
    dx=$((${SQUARE_X[$f]} - x)) dy=$((${SQUARE_Y[$f]} - y))
    [ "${dx#-}" -le 4 ] && [ "${dy#-}" -le 4 ] && [ "${SQUARE_SIZE[$f]}" = "${w}x$h" ] || continue
    m=$(mae "$cut" "$f")
    awk -v m="${m:-1}" 'BEGIN { exit !(m < 0.0008) }' && return 0
    echo "square at $x,$y as in $(basename "$f"), but the picture differs by $m"
  done
  echo "the square (${w}x$h at $x,$y) is in no frame kvpack drew"
  return 1
}

scr=$(make_saver scripted --flash "$MOVIES/scripted.swf" --design 1024x768 --quit any) || exit 1
if start_show "$scr"; then
  check "scripted: the movie's square is on screen" poll 10 eval 'a=$(shot scripted-a) && matches_kvpack "$a"'
  first=$SEEN_X
  check "scripted: black outside the area" is_black "$a" 0 0 1280 128
  sleep 1.5
  check "scripted: a second later the area is again one of kvpack's frames" \
    poll 5 eval 'b=$(shot scripted-b) && matches_kvpack "$b"'
  check "scripted: the script moved the square (x $first, then ${SEEN_X:-})" test "${SEEN_X:-$first}" -ne "$first"
  key a
  check "scripted: a key ends the show" wait_ended "$SHOW_PID" 8
else
  fail "scripted: no show window"
fi
stop_show

# --- a frame script that never ends
scr=$(make_saver runaway --flash "$MOVIES/runaway.swf" --design 1024x768 --quit any) || exit 1
if start_show "$scr"; then
  check "runaway: the movie's green fills the area" \
    poll 15 eval 'f=$(shot runaway) && near "$(region_mean "$f" 128 128 1024 768)" 30c060 12'
  sleep 6
  check "runaway: the show still runs 6 s later" show_running
  check "runaway: and still shows the green" \
    eval 'f=$(shot runaway-later) && near "$(region_mean "$f" 128 128 1024 768)" 30c060 12'
  key a
  check "runaway: a key ends the show" wait_ended "$SHOW_PID" 10
else
  fail "runaway: no show window"
fi
stop_show

# --- the show's player movie, told to start by the show
scr=$(make_saver player --flash "$MOVIES/bluestage.swf" "$MOVIES/scripted.swf" --player-movie "$MOVIES/player.swf" \
  --design 1024x768 --quit any) || exit 1
if start_show "$scr"; then
  check "player: the player movie loads the show's first movie (blue fills the area)" \
    poll 10 eval 'f=$(shot player-blue) && near "$(region_mean "$f" 128 128 1024 768)" 2040e0 12'
  check "player: then the show goes on through its movies (the orange square)" \
    poll 20 eval 'f=$(shot player-next) && a=$WORK/player-area.png && area "$f" "$a" && square_at "$a" | grep -q .'
  key a
  check "player: a key ends the show" wait_ended "$SHOW_PID" 8
else
  fail "player: no show window"
fi
stop_show
finish
