#!/usr/bin/env bash
# The studio's list and preview as a user uses them: a picture dragged to another place,
# the list sorted by name, the whole show played in the preview pane; an installer built
# and run with "Install now"; a Flash show made of movies, played in the pane and built.
#   bash tests/wine/studio_show.test.sh WINE_ENV STATE BINDIR
set -uo pipefail
. "$(dirname "$0")/gui-lib.sh"
gui_init "$@"
. "$(dirname "$0")/studio-lib.sh"
MOVIES=${KV_MOVIE_FIXTURES:-}
[ -f "$MOVIES/red.swf" ] || { echo "missing the movie fixtures (KV_MOVIE_FIXTURES=$MOVIES)"; exit 1; }

# Four photographs named a..d; a, b and d say when they were taken (b first, then d, then
# a), c does not.
mkdir -p "$WORK/photos" "$WORK/out"
mapfile -t photos < <(cd "$PHOTOS" && ls -- *.jpg | LC_ALL=C sort | head -n 4)
# with_date SOURCE TARGET DATE: the JPEG with an EXIF block holding DateTimeOriginal.
with_date() {
  python3 - "$@" <<'PY'
import struct, sys
src, dst, date = sys.argv[1:4]
data = open(src, 'rb').read()
value = date.encode() + b'\0'
# TIFF, little-endian: IFD0 (one entry, the EXIF IFD's offset) at 8, the EXIF IFD (one
# entry, DateTimeOriginal) at 26, the date's text at 44.
tiff = b'II*\0' + struct.pack('<I', 8)
tiff += struct.pack('<H', 1) + struct.pack('<HHII', 0x8769, 4, 1, 26) + struct.pack('<I', 0)
tiff += struct.pack('<H', 1) + struct.pack('<HHII', 0x9003, 2, len(value), 44) + struct.pack('<I', 0)
tiff += value
app1 = b'Exif\0\0' + tiff
open(dst, 'wb').write(data[:2] + b'\xff\xe1' + struct.pack('>H', len(app1) + 2) + app1 + data[2:])
PY
}
with_date "$PHOTOS/${photos[0]}" "$WORK/photos/a.jpg" "2021:06:01 10:00:00"
with_date "$PHOTOS/${photos[1]}" "$WORK/photos/b.jpg" "2019:01:01 08:30:00"
/usr/bin/convert "$PHOTOS/${photos[2]}" -strip "$WORK/photos/c.jpg"  # without its own EXIF block
with_date "$PHOTOS/${photos[3]}" "$WORK/photos/d.jpg" "2020:12:24 18:00:00"

studio_start "$(winpath "$WORK/photos")" || { fail "no studio window with its list"; finish; }
check "4 pictures in the list" poll 20 list_count 4
focus_studio
IFS=, read -r LL LT LW LH <<<"$(probe children "$WIN" | awk -F'\t' -v h="$LIST" '$1 == h {print $4}')"
# The icons stand in a grid of 170 x 160 pixels from the list's top left corner.
item_x() { echo $((LL + 2 + 170 * $1 + 85)); }
ITEM_Y=$((LT + 70))

# The third picture dragged onto the left half of the first: it goes in front.
mouse_to "$(item_x 2)" "$ITEM_Y" && xdotool mousedown 1
for step in 1 2 3 4 5 6 7 8; do mouse_to $(($(item_x 2) - step * 50)) "$ITEM_Y"; sleep 0.05; done
sleep 0.5
# While it is dragged, a bar in the highlight colour stands where it would land: in the
# list's margin left of the first picture.
check "the drag shows where the picture lands" bluish "$(region_mean "$(shot drag-mark)" $((LL + 2)) $((ITEM_Y - 20)) 3 40)"
mouse_to $(($(item_x 0) - 40)) "$ITEM_Y" && sleep 0.2 && xdotool mouseup 1
sleep 0.5
check "the bar goes with the drop" near "$(region_mean "$(shot dropped)" $((LL + 2)) $((ITEM_Y - 20)) 3 40)" ffffff 10
expect "a dragged picture goes where it is dropped" "$(list_names | paste -sd,)" "c.jpg,a.jpg,b.jpg,d.jpg"
# Dropped onto the right half of the last, it goes to the end.
mouse_to "$(item_x 0)" "$ITEM_Y" && xdotool mousedown 1
for step in 1 2 3 4 5 6; do mouse_to $(($(item_x 0) + step * 50)) "$ITEM_Y"; sleep 0.05; done
mouse_to "$LL" $((ITEM_Y + 160)) && mouse_to $((LL + 130)) $((ITEM_Y + 160)) && sleep 0.2 && xdotool mouseup 1
sleep 0.5
expect "dropped behind the last picture it goes last" "$(list_names | paste -sd,)" "a.jpg,b.jpg,d.jpg,c.jpg"

# Sort, By name: the menu under the button.
click_on "Sort ▾" && sleep 0.5 && key n && sleep 0.5
expect "sorted by name" "$(list_names | paste -sd,)" "a.jpg,b.jpg,c.jpg,d.jpg"
click_on "Sort ▾" && sleep 0.5 && key d && sleep 0.5
expect "sorted by the date taken, the undated picture last" "$(list_names | paste -sd,)" "b.jpg,d.jpg,a.jpg,c.jpg"

# Ctrl+Tab moves to the next settings page, Ctrl+Shift+Tab back.
focus_studio
key ctrl+Tab && sleep 0.5
check "Ctrl+Tab shows the Transitions page" locate "All styles"
key ctrl+shift+Tab && sleep 0.5
check "Ctrl+Shift+Tab shows the Show page again" locate "Flash movies"

# Play show with an interval of one second: the pane changes picture after picture, the
# button says Stop show until it is pressed.
line=$(probe children "$WIN" | awk -F'\t' '$2 == "Edit" && $5 == "visible" {print; exit}')
IFS=, read -r CL CT CW CH <<<"$(cut -f4 <<<"$line")"
mouse_to $((CL + 10)) $((CT + CH / 2)) && click 1
key End shift+Home && xdotool type 1 && sleep 0.3
click_on "Play show"
pane() { probe children "$WIN" | awk -F'\t' '$2 == "KestrelviewWindow" && $5 == "visible" {print $4; exit}'; }
IFS=, read -r PL PT PW PH <<<"$(pane)"
sleep 1.5
first=$(shot play-1)
sleep 2
second=$(shot play-2)
check "Play show shows picture after picture" differs "$first" "$second" "$PL" "$PT" "$PW" "$PH"
check "the pane shows pictures" not_black "$second" "$PL" "$PT" "$PW" "$PH"
check "the button says Stop show while it plays" locate "Stop show"
key F5 && sleep 0.5
check "F5 stops the show" locate "Play show"

# Build installer: the save dialog, the message, the file; the screensaver it carries is
# not left anywhere; Install now runs it.
click_on "Build installer…"
save_as "$(winpath "$WORK/out/Install-Holiday.exe")" || fail "the installer's save dialog"
if wait_box 120000; then
  shot installer-built >/dev/null
  check "the installer's message" grep -qF "	The installer is ready:" <<<"$BOX_TEXT"
  check "it installs Holiday.scr" grep -qF "It installs Holiday.scr" <<<"$BOX_TEXT"
  probe press "$BOX" OK >/dev/null
  probe wait-gone "$BOX" --timeout 10000 >/dev/null
else
  fail "no message after building the installer"
fi
expect "the out folder holds the installer alone" "$(ls "$WORK/out")" "Install-Holiday.exe"
kvpack inspect "$WORK/out/Install-Holiday.exe" >"$WORK/installer.txt" 2>&1 || fail "kvpack inspect: $(cat "$WORK/installer.txt")"
check "the installer carries the show's 4 pictures" grep -Eq 'PictureCount +4$' "$WORK/installer.txt"
check "the installer carries Holiday.scr" grep -q 'Holiday.scr' "$WORK/installer.txt"
check "no screensaver is left in the temporary folder" \
  test -z "$(find "$WINEPREFIX/drive_c" -path '*kvstudio-*' 2>/dev/null | head -n 1)"
focus_studio
click_on "Install now"
if found=$(probe wait-window --text "Install Screensaver" --visible --timeout 30000); then
  shot install-now >/dev/null
  pass
  probe send-syscommand "$(cut -f1 <<<"$found")" F060 >/dev/null  # SC_CLOSE
  probe wait-gone "$(cut -f1 <<<"$found")" --timeout 10000 >/dev/null
else
  fail "Install now did not start the installer"
fi

# A Flash show: the list holds movies, the pane plays the selected one, the build stores
# the movies and no pictures.
focus_studio
click_on "Flash movies"
check "a Flash show starts with no movies" poll 5 list_count 0
check "the add button adds movies" locate "Add movies…"
cp "$MOVIES/red.swf" "$MOVIES/blue.swf" "$WORK/"
click_on "Add movies…"
file_dialog Open "$(winpath "$WORK")" '"red.swf" "blue.swf"' || fail "the movies' open dialog"
check "two movies in the list" poll 10 list_count 2
expect "the movies in name order" "$(list_names | paste -sd,)" "blue.swf,red.swf"
# Each movie's tile shows its own frame, drawn in the background.
sleep 2
tiles=$(shot movie-tiles)
check "blue.swf's tile shows the blue movie" near "$(region_mean "$tiles" $(($(item_x 0) - 40)) $((ITEM_Y - 30)) 80 40)" 0000ff 60
check "red.swf's tile shows the red movie" near "$(region_mean "$tiles" $(($(item_x 1) - 40)) $((ITEM_Y - 30)) 80 40)" ff0000 60
focus_studio
mouse_to "$(item_x 1)" "$ITEM_Y" && click 1
sleep 2
movie=$(shot movie-preview)
IFS=, read -r PL PT PW PH <<<"$(pane)"
check "the pane plays the red movie" near "$(region_mean "$movie" $((PL + PW / 4)) $((PT + PH / 4)) $((PW / 2)) $((PH / 2)))" ff0000 60
key ctrl+b
save_as "$(winpath "$WORK/out/Movies.scr")" || fail "the Flash show's save dialog"
if wait_box 120000; then
  check "the Flash show's message" grep -qF "2 movies" <<<"$BOX_TEXT"
  probe press "$BOX" OK >/dev/null
else
  fail "no message after building the Flash show"
fi
kvpack inspect "$WORK/out/Movies.scr" >"$WORK/movies.txt" 2>&1 || fail "kvpack inspect: $(cat "$WORK/movies.txt")"
check "the Flash show holds no pictures" grep -Eq 'PictureCount +0$' "$WORK/movies.txt"
check "the Flash show holds two movies" test "$(grep -c '\.swf' "$WORK/movies.txt")" -ge 2
# A file that is not a movie: the list takes it with the plain movie mark, and the status
# line says what is wrong with it.
printf 'not a movie\n' >"$WORK/broken.swf"
focus_studio
click_on "Add movies…"
file_dialog Open "$(winpath "$WORK")" '"broken.swf"' || fail "the broken movie's open dialog"
says_broken() { grep -qF "3 movies. Unsupported movie format in broken.swf: not a Flash movie" <<<"$(status_line)"; }
check "the status line names the movie that cannot be shown, and why" poll 10 says_broken
# Back to pictures: the four are still there.
focus_studio
click_on "Pictures with transitions"
check "the pictures come back" poll 5 list_count 4
check "the studio still runs" running "$STUDIO_PID"
finish
