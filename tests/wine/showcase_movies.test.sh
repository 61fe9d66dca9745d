#!/usr/bin/env bash
# Flash shows on the built-in movie player, with movies written by ffmpeg (Motion-JPEG
# frames, 320x240, 10 frames a second), in the 1024x768 show area at 128,128 of the
# 1280x1024 screen:
#   - red.swf then blue.swf: the red movie's frames fill the area, then the blue one's,
#     then red again;
#   - the same movies with a test pattern as the player movie: the player movie starts the
#     show (its frames, matching ffmpeg's own decoding, with the frame counter moving),
#     then the show's movies follow;
#   - a second movie that is not a movie: one error box, however long it stays open, and
#     after it the third movie.
set -uo pipefail
. "$(dirname "$0")/gui-lib.sh"
gui_init "$@"
MOVIES=${KV_MOVIE_FIXTURES:-}
[ -f "$MOVIES/testsrc.swf" ] || { echo "missing the movie fixtures (KV_MOVIE_FIXTURES=$MOVIES)"; exit 1; }

# area_is FILE RRGGBB: the show area's mean colour is that colour.
area_is() { near "$(region_mean "$1" 128 128 1024 768)" "$2" 12; }
# like_frame FILE REFERENCE: the show area, brought down to the movie's 320x240, is the
# reference picture within a mean error of 5 %.
like_frame() {
  local area mae
  area=$(mktemp "$WORK/area.XXXX.png")
  convert "$1" -crop 1024x768+128+128 +repage -resize '320x240!' "$area"
  mae=$(compare -metric MAE "$area" "$2" null: 2>&1 | sed -n 's/.*(\([0-9.e+-]*\)).*/\1/p')
  rm -f "$area"
  awk -v m="${mae:-1}" 'BEGIN { exit !(m < 0.05) }'
}
# boxes: the error boxes the show has open now.
boxes() { probe windows --pid "$SHOW_WINPID" | awk -F'\t' '$3 == "#32770"' | wc -l; }

# --- two movies in turn
scr=$(make_saver movies --flash "$MOVIES/red.swf" "$MOVIES/blue.swf" --design 1024x768 --quit any) || exit 1
if start_show "$scr"; then
  check "movies: the first movie's red frames fill the area" poll 10 eval 'f=$(shot red) && area_is "$f" fe0000'
  check "movies: black outside the area" is_black "$f" 0 0 1280 128
  check "movies: the second movie's blue frames follow" poll 15 eval 'f=$(shot blue) && area_is "$f" 0000fe'
  check "movies: then the first again" poll 15 eval 'f=$(shot red-again) && area_is "$f" fe0000'
  key a
  check "movies: a key ends the show" wait_ended "$SHOW_PID" 8
else
  fail "movies: no show window"
fi
stop_show

# --- the player movie starts the show (its frames, as ffmpeg decodes them, the frame
# counter moving), then the show's movies follow in turn. A 12-second test pattern: it
# plays from the package walk on, which may be seconds before the show window is seen.
ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=10 -t 12 -c:v mjpeg -f swf "$WORK/pattern.swf" ||
  { fail "ffmpeg could not write the player movie"; finish; }
scr=$(make_saver player --flash "$MOVIES/red.swf" "$MOVIES/blue.swf" --player-movie "$WORK/pattern.swf" \
  --design 1024x768 --quit any) || exit 1
if start_show "$scr"; then
  check "player: the player movie's test pattern fills the area as ffmpeg decodes it" \
    poll 6 eval 'f=$(shot pattern) && like_frame "$f" "$MOVIES/testsrc-0001.png"'
  # The counter (a digit right of the middle) steps once a second.
  a=$(shot counter-a); sleep 1.2; b=$(shot counter-b)
  check "player: its frame counter moves" differs "$a" "$b" 944 416 100 180
  check "player: then the first movie" poll 16 eval 'f=$(shot player-red) && area_is "$f" fe0000'
  check "player: then the second" poll 10 eval 'f=$(shot player-blue) && area_is "$f" 0000fe'
  key a
  check "player: a key ends the show" wait_ended "$SHOW_PID" 8
else
  fail "player: no show window"
fi
stop_show

# --- the second of three movies is damaged: its signature is no movie's
scr=$(make_saver damaged --flash "$MOVIES/red.swf" "$MOVIES/red.swf" "$MOVIES/blue.swf" --design 1024x768 \
  --quit none) || exit 1
python3 - "$scr" <<'PY'
import struct, sys
path = sys.argv[1]
data = bytearray(open(path, 'rb').read())
at = len(data) - 8 - struct.unpack('<i', data[-4:])[0]
movies = 0
while data[at] != 6:
    n = struct.unpack('<i', data[at + 1:at + 5])[0]
    if data[at] == 3:
        movies += 1
        if movies == 2:
            data[at + 5 + 11:at + 5 + 14] = b'XYZ'  # after the media header
    at += 5 + n
open(path, 'wb').write(data)
PY
if start_show "$scr"; then
  check "damaged: the first movie plays" poll 10 eval 'f=$(shot damaged-red) && area_is "$f" fe0000'
  if BOX=$(probe wait-window --class '#32770' --pid "$SHOW_WINPID" --visible --timeout 15000 | cut -f1); then
    check "damaged: the error box says the movie is none" \
      eval 'probe children "$BOX" | grep -q "kvclip1.swf: not a Flash movie"'
    sleep 3
    expect "damaged: one error box after 3 s with it open" "$(boxes)" 1
    probe press "$BOX" OK >/dev/null
    check "damaged: after the box, the third movie" poll 10 eval 'f=$(shot damaged-blue) && area_is "$f" 0000fe'
    expect "damaged: no box after the third movie started" "$(boxes)" 0
  else
    fail "damaged: no error box"
  fi
else
  fail "damaged: no show window"
fi
stop_show
finish
