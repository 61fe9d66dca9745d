#!/usr/bin/env bash
# Files and folders dropped onto the studio as a file manager drops them (an X drag and
# drop with a list of file URIs, which Wine hands the window as dropped files): three
# photographs come into the empty list in name order, a folder adds its pictures, and a
# text file dropped with a photograph is refused by name, adding neither.
#   bash tests/wine/studio_drop.test.sh WINE_ENV STATE BINDIR
set -uo pipefail
. "$(dirname "$0")/gui-lib.sh"
gui_init "$@"
. "$(dirname "$0")/studio-lib.sh"
# The drag source needs python-xlib, which Debian's own python3 has.
DROPPER=$(dirname "$0")/xdnd-drop.py
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || { echo "missing python3-xlib"; exit 1; }

mapfile -t names < <(cd "$PHOTOS" && ls -- *.jpg | LC_ALL=C sort | head -n 6)
[ ${#names[@]} -eq 6 ] || { echo "fewer than 6 photographs in $PHOTOS"; exit 1; }
# Three photographs under names a file manager must percent-encode (a space, a non-ASCII
# letter, a per cent sign), a folder of two more, and a text file.
mkdir -p "$WORK/drop" "$WORK/drop/Summer trip"
cp "$PHOTOS/${names[0]}" "$WORK/drop/c 100%.jpg"
cp "$PHOTOS/${names[1]}" "$WORK/drop/a lake.jpg"
cp "$PHOTOS/${names[2]}" "$WORK/drop/bré.jpg"
cp "$PHOTOS/${names[3]}" "$WORK/drop/Summer trip/2.jpg"
cp "$PHOTOS/${names[4]}" "$WORK/drop/Summer trip/1.jpg"
cp "$PHOTOS/${names[5]}" "$WORK/drop/d.jpg"
echo 'not a picture' >"$WORK/drop/notes.txt"

# drop PATH...: the paths dragged from outside and dropped in the middle of the list.
drop() {
  local rect l t w h
  rect=$(probe children "$WIN" | awk -F'\t' -v h="$LIST" '$1 == h {print $4}')
  IFS=, read -r l t w h <<<"$rect"
  /usr/bin/python3 "$DROPPER" --window "$XWIN" --at "$((l + w / 2)),$((t + h / 2))" "$@"
}

studio_start || { fail "no studio window with its list"; finish; }
XWIN=$(xdotool search --name "^$TITLE\$" | head -n 1)
[ -n "$XWIN" ] || { fail "no X window for the studio"; finish; }
check "the studio starts with an empty list" list_count 0

# Three photographs, dropped in no particular order, come in name order.
check "the drop of three photographs is taken" drop "$WORK/drop/c 100%.jpg" "$WORK/drop/bré.jpg" "$WORK/drop/a lake.jpg"
check "three pictures in the list" poll 10 list_count 3
expect "the dropped pictures in name order" "$(list_names | paste -sd,)" "a lake.jpg,bré.jpg,c 100%.jpg"
sleep 2  # the thumbnails come in the background
shot three-dropped >/dev/null

# A folder adds its pictures, in name order, after those already there.
check "the drop of a folder is taken" drop "$WORK/drop/Summer trip"
check "five pictures in the list" poll 10 list_count 5
expect "the folder's pictures come last, in name order" "$(list_names | paste -sd,)" \
  "a lake.jpg,bré.jpg,c 100%.jpg,1.jpg,2.jpg"
sleep 2
shot folder-dropped >/dev/null

# A text file dropped with a photograph: the error names the text file, and neither is added.
drop "$WORK/drop/notes.txt" "$WORK/drop/d.jpg"
if wait_box; then
  shot not-a-picture >/dev/null
  check "the error names the text file" grep -qF "$(winpath "$WORK/drop/notes.txt"): not a picture" <<<"$BOX_TEXT"
  probe press "$BOX" OK >/dev/null
  probe wait-gone "$BOX" --timeout 10000 >/dev/null || fail "the error box stays"
else
  shot no-error-box >/dev/null
  fail "no error box for a dropped text file"
fi
check "still five pictures in the list" list_count 5
expect "the list unchanged" "$(list_names | paste -sd,)" "a lake.jpg,bré.jpg,c 100%.jpg,1.jpg,2.jpg"
check "the studio still runs" running "$STUDIO_PID"

finish
