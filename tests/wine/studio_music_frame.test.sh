#!/usr/bin/env bash
# The studio's Music and Frame pages driven as a user drives them: two tracks added
# through the open dialog, the second moved up, played and stopped; a frame tile chosen
# (the sample shows its colours where the frame goes), a tile that is not square refused
# in the page's words; the build holds the tracks in the new order and the tile with the
# frame switched on.
#   bash tests/wine/studio_music_frame.test.sh WINE_ENV STATE BINDIR
set -uo pipefail
. "$(dirname "$0")/gui-lib.sh"
gui_init "$@"
. "$(dirname "$0")/studio-lib.sh"

mkdir -p "$WORK/photos" "$WORK/music" "$WORK/tiles" "$WORK/out"
mapfile -t names < <(cd "$PHOTOS" && ls -- *.jpg | LC_ALL=C sort | head -n 6)
for n in "${names[@]}"; do cp "$PHOTOS/$n" "$WORK/photos/"; done

wav "$WORK/music/one.wav" 3
wav "$WORK/music/two.wav" 2
# The tile: its top half (the frame's outer edge) brown, its bottom half (the inner edge,
# next to the show) blue. A 40x30 picture is no tile.
OUTER=c08030 INNER=3050a0 GREY=8c8c8c
convert -size 64x32 "xc:#$OUTER" -size 64x32 "xc:#$INNER" -append "BMP3:$WORK/tiles/tile.bmp"
convert -size 40x30 xc:red "BMP3:$WORK/tiles/wide.bmp"

# The visible children inside the settings tabs (the main window has buttons of the
# same names, such as Move up): handle, class, text, rectangle.
page_children() {
  probe children "$WIN" | awk -F'\t' -v t="$TABS_RECT" '
    BEGIN { split(t, r, ",") }
    $5 == "visible" { split($4, c, ","); if (c[1] >= r[1] && c[1] < r[1] + r[3] && c[2] > r[2] && c[2] < r[2] + r[4]) print }'
}
# page_click TEXT: a click in the middle of the page's control of that text (& marks
# left out).
page_click() {
  local line
  line=$(page_children | awk -F'\t' -v t="$1" '{s = $3; gsub("&", "", s)} s == t {print; exit}')
  [ -n "$line" ] || { echo "no control '$1' on the page" >&2; return 1; }
  IFS=, read -r CL CT CW CH <<<"$(cut -f4 <<<"$line")"
  mouse_to $((CL + CW / 2)) $((CT + CH / 2)) && click 1 && sleep 0.3
}
page_has() { page_children | awk -F'\t' -v t="$1" '{s = $3; gsub("&", "", s)} s == t {f = 1} END {exit !f}'; }
page_text_has() { page_children | cut -f3 | grep -qF -- "$1"; }
# tab MARKER: the settings tab whose page holds a control of that text, by clicks along
# the row of tabs (their widths follow their names). The arrow keys are not used: after
# them the tabs take no clicks under Wine.
tab() {
  local off
  focus_studio
  for off in 150 210 120 180 240 90 270 60 300 30; do
    mouse_to $((TL + off)) $((TT + 10)) && click 1 && sleep 0.5
    page_has "$1" && return 0
  done
  return 1
}

studio_start "$(winpath "$WORK/photos")" || { fail "no studio window with its list"; finish; }
TABS_RECT=$(probe children "$WIN" | awk -F'\t' '$2 == "SysTabControl32" {print $4; exit}')
[ -n "$TABS_RECT" ] || { fail "no settings tabs"; finish; }
IFS=, read -r TL TT TW TH <<<"$TABS_RECT"
check "6 pictures in the list" poll 20 list_count 6

# --- Music: two tracks through the open dialog, the second moved up.
check "the Music tab shows its page" tab "Add music…"
TRACKS=$(page_children | awk -F'\t' '$2 == "SysListView32" {print $1; exit}')
[ -n "$TRACKS" ] || fail "no track list on the Music page"
tracks() { probe list-items "$TRACKS" | cut -f2 | paste -sd,; }
page_click "Add music…"
file_dialog Open "$(winpath "$WORK/music")" '"one.wav" "two.wav"' || fail "the open dialog did not take the tracks"
check "two tracks in the list" poll 10 eval '[ "$(tracks)" = one.wav,two.wav ]'
expect "the last track added is selected" "$(probe list-items "$TRACKS" | awk -F'\t' '$3 == "selected" {print $2}')" two.wav
page_click "Move up"
expect "Move up puts two.wav first" "$(tracks)" "two.wav,one.wav"
sleep 1  # the lengths come in after the names
shot music-page >/dev/null

# Play the selected track: the button says Stop while the player has it open. Without
# sound output a play ends at once, and the page then says so and offers Play again.
page_click "Play"
check "Play starts the track: the studio holds two.wav open, or the page says it ended at once" \
  poll 5 eval 'ls -l /proc/$STUDIO_PID/fd 2>/dev/null | grep -q "/two.wav\$" || page_text_has "two.wav stopped at"'
shot music-played >/dev/null
if page_has Stop; then
  shot music-playing >/dev/null
  page_click Stop
  check "Stop gives the button back to Play" poll 5 page_has Play
  check "and closes the track" eval '! ls -l /proc/$STUDIO_PID/fd 2>/dev/null | grep -q "/two.wav\$"'
else
  check "the page says the play ended before the track did" page_text_has "two.wav stopped at 0:"
  check "and the button says Play again" page_has Play
fi

# --- Frame: the tile chosen, the sample painted with it; a tile that is not square.
check "the Frame tab shows its page" tab "Choose tile…"
check "no tile yet" page_has "(no tile chosen)"
page_click "Choose tile…"
file_dialog Open "$(winpath "$WORK/tiles/tile.bmp")" || fail "the open dialog did not take the tile"
check "the page names the tile" poll 5 page_has tile.bmp
# The sample: the owner-drawn box below the note; the screen's proportions fitted into it
# and centred, inside a one-pixel edge.
IFS=, read -r BL BT BW BH <<<"$(page_children | awk -F'\t' '$2 == "Static" && $3 == "" {split($4, c, ","); if (c[4] > h) {h = c[4]; r = $4}} END {print r}')"
SW=$SCREEN_W SH=$SCREEN_H
w=$BW h=$((BW * SH / SW))
if [ "$h" -gt "$BH" ]; then h=$BH w=$((BH * SW / SH)); fi
SX=$((BL + (BW - w) / 2 + 1)) SY=$((BT + (BH - h) / 2 + 1)) SWD=$((w - 2)) SHT=$((h - 2))
band=$((64 * SHT / SH))  # the frame's width in the sample
sample_pixel() { pixel "$1" $((SX + SWD / 2)) $((SY + $2)); }
f=$(shot frame-page)
check "the sample's frame: the tile's outer colour at the screen's edge ($(sample_pixel "$f" $((band / 4))))" \
  near "$(sample_pixel "$f" $((band / 4)))" $OUTER 24
check "the sample's frame: the tile's inner colour next to the show ($(sample_pixel "$f" $((band * 3 / 4))))" \
  near "$(sample_pixel "$f" $((band * 3 / 4)))" $INNER 24
check "the sample's show area is grey" near "$(sample_pixel "$f" $((SHT / 2)))" $GREY 8
check "the left side of the frame too" near "$(pixel "$f" $((SX + band / 4)) $((SY + SHT / 2)))" $OUTER 24

# The check box off: the sample has no frame; on again: the frame is back.
page_click "Paint a picture frame around the show"
sleep 0.5
f=$(shot frame-off)
check "without the frame the show fills the sample" near "$(sample_pixel "$f" $((band / 4)))" $GREY 8
page_click "Paint a picture frame around the show"
sleep 0.5
f=$(shot frame-on)
check "with the frame again, the tile's colour" near "$(sample_pixel "$f" $((band / 4)))" $OUTER 24

page_click "Choose tile…"
file_dialog Open "$(winpath "$WORK/tiles/wide.bmp")" || fail "the open dialog did not take the second tile"
check "a tile that is not square: the page says why" poll 5 page_text_has "wide.bmp: the frame tile must be square, not 40x30"
shot frame-refused >/dev/null
check "and keeps the tile before it" page_has tile.bmp
f=$(shot frame-kept)
check "whose frame the sample still shows" near "$(sample_pixel "$f" $((band / 4)))" $OUTER 24

# --- The build holds both tracks in the new order, the tile and the frame switched on.
out="$WORK/out/Holiday.scr"
focus_studio
key ctrl+b
file_dialog "Save As" "$(winpath "$out")" || fail "the save dialog did not take the name"
await_success
if [ -f "$out" ]; then
  kvpack inspect "$out" >"$WORK/inspect.txt" 2>&1 || fail "kvpack inspect: $(cat "$WORK/inspect.txt")"
  check "the package holds 2 tracks" grep -Eq 'MusicCount +2$' "$WORK/inspect.txt"
  check "the package paints the frame" grep -Eq 'UseFrame +1$' "$WORK/inspect.txt"
  kvpack extract "$out" "$WORK/extracted" >/dev/null 2>&1 || fail "kvpack extract"
  check "the first track is two.wav" cmp -s "$WORK/extracted/kvclip0.wav" "$WORK/music/two.wav"
  check "the second track is one.wav" cmp -s "$WORK/extracted/kvclip1.wav" "$WORK/music/one.wav"
  expect "the frame record holds the tile's pixels" \
    "$(compare -metric AE "bmp:$WORK/extracted/Frame.jpg" "$WORK/tiles/tile.bmp" null: 2>&1)" 0
else
  fail "no screensaver file was built"
fi

# --- The project file keeps the tracks, the tile and the frame; a show holds at most 256
# tracks, and the page says so when more are added.
proj="$WORK/Holiday.kvshow"
focus_studio
key ctrl+s
file_dialog "Save As" "$(winpath "$proj")" || fail "the project's save dialog"
poll 10 test -f "$proj"
expect "the saved project's music and frame" "$(python3 -c '
import json, sys
p = json.load(open(sys.argv[1]))
print(",".join(p["music"]), p["frameTile"], p["useFrame"])' "$proj" 2>&1)" "music/two.wav,music/one.wav tiles/tile.bmp True"
python3 - "$proj" <<'PY'
import json, sys
p = json.load(open(sys.argv[1]))
p["music"] = ["music/one.wav"] * 256
json.dump(p, open(sys.argv[1], "w"))
PY
tab "Choose tile…"
page_click "Clear"
check "Clear forgets the tile" poll 5 page_has "(no tile chosen)"
focus_studio
key ctrl+o
file_dialog Open "$(winpath "$proj")" || fail "the project's open dialog"
check "the opened project's tile" poll 10 page_has tile.bmp
f=$(shot frame-opened)
check "and its frame in the sample" near "$(sample_pixel "$f" $((band / 4)))" $OUTER 24
tab "Add music…"
track_count() { [ "$(probe list-items "$TRACKS" | wc -l)" -eq "$1" ]; }
check "the opened project's 256 tracks" poll 10 track_count 256
page_click "Add music…"
file_dialog Open "$(winpath "$WORK/music")" '"two.wav"' || fail "the open dialog did not take the 257th track"
check "the 257th track: the page says it was not added" \
  poll 5 page_text_has "A show plays at most 256 tracks: 1 track was not added."
check "and the list keeps 256" track_count 256
shot music-full >/dev/null
check "the studio still runs" running "$STUDIO_PID"

finish
