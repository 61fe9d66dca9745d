#!/usr/bin/env bash
# The studio driven as a user drives it: started with a folder of photographs, a picture
# moved up, the interval typed, three styles chosen, the screensaver built through the
# system's save dialog; the built file is what kvpack build makes from the same pictures
# in the same order with the same settings, and it shows them in that order. A build into
# a folder that does not exist shows the error and leaves nothing.
#   bash tests/wine/studio.test.sh WINE_ENV STATE BINDIR
set -uo pipefail
. "$(dirname "$0")/gui-lib.sh"
gui_init "$@"
. "$(dirname "$0")/studio-lib.sh"

# The first 12 photographs, in a folder of their own.
mkdir -p "$WORK/photos" "$WORK/out"
mapfile -t names < <(cd "$PHOTOS" && ls -- *.jpg | LC_ALL=C sort | head -n 12)
for n in "${names[@]}"; do cp "$PHOTOS/$n" "$WORK/photos/"; done

studio_start "$(winpath "$WORK/photos")" || { fail "no studio window with its list"; finish; }

# The folder on the command line fills the list in name order.
check "12 pictures in the list" poll 20 list_count 12
expect "the list in name order" "$(list_names | paste -sd,)" "$(printf '%s\n' "${names[@]}" | paste -sd,)"
sleep 3  # the thumbnails come in the background
shot thumbnails >/dev/null

# The second picture selected with the mouse and moved up with the button.
focus_studio
IFS=, read -r LL LT LW LH <<<"$(probe children "$WIN" | awk -F'\t' -v h="$LIST" '$1 == h {print $4}')"
mouse_to $((LL + 170 + 85)) $((LT + 70)) && click 1
# The preview pane brings the selected picture in from the one before it.
early=$(shot preview-transition)
sleep 3
late=$(shot preview-done)
IFS=, read -r PL PT PW PH <<<"$(probe children "$WIN" | awk -F'\t' '$2 == "KestrelviewWindow" && $5 == "visible" {print $4; exit}')"
check "the preview pane moves during the transition" differs "$early" "$late" "$PL" "$PT" "$PW" "$PH"
check "the preview pane ends on a picture" not_black "$late" "$PL" "$PT" "$PW" "$PH"
check "the preview names the transition's style" \
  test "$(probe children "$WIN" | awk -F'\t' '$3 ~ /^Preview: / && $3 != "Preview: select a picture" {n++} END {print n + 0}')" -eq 1
expect "the second picture selected" "$(probe list-items "$LIST" | awk -F'\t' '$3 == "selected" {print $2}')" "${names[1]}"
click_on "Move up"
order=("${names[1]}" "${names[0]}" "${names[@]:2}")
expect "the second picture moved up" "$(list_names | paste -sd,)" "$(printf '%s\n' "${order[@]}" | paste -sd,)"
# Ctrl+Down moves the selected picture back down, Ctrl+Up up again.
key ctrl+Down && sleep 0.3
expect "Ctrl+Down moves it down" "$(list_names | head -n 2 | paste -sd,)" "${names[0]},${names[1]}"
key ctrl+Up && sleep 0.3
expect "Ctrl+Up moves it up" "$(list_names | head -n 2 | paste -sd,)" "${names[1]},${names[0]}"

# The interval typed into its box.
locate_edit() {
  local line
  line=$(probe children "$WIN" | awk -F'\t' '$2 == "Edit" && $5 == "visible" {print; exit}')
  IFS=, read -r CL CT CW CH <<<"$(cut -f4 <<<"$line")"
}
locate_edit && mouse_to $((CL + 10)) $((CT + CH / 2)) && click 1
key End shift+Home && xdotool type 5
sleep 0.3

# Three styles chosen with the keyboard: Ctrl+Tab to the Transitions page, None (Alt+N),
# the tree of styles (Alt+Y), the first family opened and its first three styles checked.
key ctrl+Tab && sleep 0.5
TREE=$(probe children "$WIN" | awk -F'\t' '$2 == "SysTreeView32" && $5 == "visible" {print $1; exit}')
key alt+n && sleep 0.3
key alt+y && sleep 0.3
key Home Right && sleep 0.3
for _ in 1 2 3; do key Down space; sleep 0.3; done
STYLES=$(checked_styles)
check "three styles chosen" test "$(tr ',' '\n' <<<"$STYLES" | grep -c .)" -eq 3
key ctrl+shift+Tab && sleep 0.5

# Build through the save dialog.
out="$WORK/out/Holiday.scr"
click_on "Build screensaver…"
save_as "$(winpath "$out")" || fail "the save dialog did not take the name"
shot building >/dev/null
await_success built && check "the success message names the file" grep -qxF "$(winpath "$out")" <<<"$BOX_TEXT"
if [ -f "$out" ]; then
  kvpack inspect "$out" >"$WORK/inspect.txt" 2>&1 || fail "kvpack inspect: $(cat "$WORK/inspect.txt")"
  check "the package holds 12 pictures" grep -Eq 'PictureCount +12$' "$WORK/inspect.txt"
  check "the package holds the interval" grep -Eq 'IntervalSeconds +5$' "$WORK/inspect.txt"
  expect "the package holds the three styles" "$(grep -E '^usable styles' "$WORK/inspect.txt")" \
    "usable styles (3): ${STYLES//,/ }"
  # kvpack build with the same pictures in the same order and the same settings.
  args=()
  for n in "${order[@]}"; do args+=("$WORK/photos/$n"); done
  kvpack build --out "$WORK/same.scr" --program "$BINDIR/showcase.scr" --interval 5 --effects "$STYLES" --pictures "${args[@]}" >/dev/null ||
    fail "kvpack build"
  check "the studio's build equals kvpack build's byte for byte" cmp -s "$out" "$WORK/same.scr"
  # The screensaver shows the pictures in the new order: the middle of the screen takes the
  # colour of the first picture's middle, then of the second's.
  middle_of() { /usr/bin/convert "$1" -gravity center -crop 40%x40%+0+0 +repage -scale '1x1!' -format '%[hex:p{0,0}]' info: | cut -c1-6; }
  screen_middle() { region_mean "$(shot "$1")" 440 362 400 300; }
  shows() { near "$(screen_middle "$1")" "$(middle_of "$WORK/photos/$2")" 40; }
  if start_show "$out" /s; then
    check "the screensaver shows the moved picture first" poll 8 shows saver-first "${order[0]}"
    check "then the picture that was first" poll 10 shows saver-second "${order[1]}"
    stop_show
  else
    fail "the built screensaver shows no window"
  fi
else
  fail "no screensaver file was built"
fi

# A folder that does not exist: the error is shown and nothing is left.
focus_studio
bad="$WORK/missing/Holiday.scr"
click_on "Build screensaver…"
save_as "$(winpath "$bad")" || fail "the save dialog did not take the missing folder's name"
if wait_box 60000; then
  shot build-error >/dev/null
  check "the error names the file" grep -qF "$(winpath "$WORK/missing")" <<<"$BOX_TEXT"
  probe press "$BOX" OK >/dev/null
else
  fail "no error box for a folder that does not exist"
fi
check "nothing is left of the failed build" test ! -e "$WORK/missing"
check "the studio still runs" running "$STUDIO_PID"
expect "the out folder holds the one screensaver" "$(ls "$WORK/out")" "Holiday.scr"

# The project saved with Ctrl+S: the pictures in the new order, relative to the project
# file, and the interval.
focus_studio
key ctrl+s
save_as "$(winpath "$WORK/Holiday.kvshow")" || fail "the project's save dialog"
poll 10 test -f "$WORK/Holiday.kvshow"
expect "the project file" "$(python3 -c '
import json, sys
p = json.load(open(sys.argv[1]))
print(",".join(p["pictures"]), p["interval"], p["effects"], p["design"])' "$WORK/Holiday.kvshow" 2>&1)" \
  "$(printf 'photos/%s\n' "${order[@]}" | paste -sd,) 5 [${STYLES//,/, }] screen"

# Two more pictures through the open dialog: its folder typed first, then both names.
mkdir -p "$WORK/more"
cp "$PHOTOS/${names[2]}" "$WORK/more/b.jpg" && cp "$PHOTOS/${names[3]}" "$WORK/more/a.jpg"
focus_studio
click_on "Add pictures…"
file_dialog Open "$(winpath "$WORK/more")" '"b.jpg" "a.jpg"' || fail "the open dialog"
check "the open dialog adds two pictures" poll 10 list_count 14
expect "the added pictures come last, in name order" "$(list_names | tail -n 2 | paste -sd,)" "a.jpg,b.jpg"

# Delete removes the selected picture.
focus_studio
mouse_to $((LL + 85)) $((LT + 70)) && click 1 && sleep 0.3
key Delete
check "Delete removes the picture" poll 5 list_count 13
expect "the first picture is gone" "$(list_names | head -n 1)" "${order[1]}"

# Ctrl+O opens the saved project again: its pictures and interval come back.
locate_edit && mouse_to $((CL + 10)) $((CT + CH / 2)) && click 1
key End shift+Home && xdotool type 9
sleep 0.3
key ctrl+o
save_as "$(winpath "$WORK/Holiday.kvshow")" Open || fail "the project's open dialog"
check "the project's 12 pictures" poll 10 list_count 12
expect "the project's order" "$(list_names | paste -sd,)" "$(printf '%s\n' "${order[@]}" | paste -sd,)"
expect "the project's interval" "$(probe children "$WIN" | awk -F'\t' '$2 == "Edit" {print $3; exit}')" "5"

# A design size typed in: the preview takes its proportions; a size that cannot be is
# refused when building, in the studio's own words.
pane_size() { probe children "$WIN" | awk -F'\t' '$2 == "KestrelviewWindow" && $5 == "visible" {split($4, r, ","); print r[3] "x" r[4]; exit}'; }
# The design box's own edit field: the second Edit, under the interval's.
design_edit() {
  IFS=, read -r CL CT CW CH <<<"$(probe children "$WIN" | awk -F'\t' '$2 == "Edit" {n++} n == 2 {print $4; exit}')"
  mouse_to $((CL + 10)) $((CT + CH / 2)) && click 1 && sleep 0.2
}
focus_studio
design_edit && key End shift+Home && xdotool type 1000x500 && key Tab
pane_is() { [ "$(pane_size)" = "$1" ]; }
check "the preview takes the design's proportions" poll 5 pane_is 340x170
design_edit && key End shift+Home && xdotool type 0x500 && key Tab
key ctrl+b
if wait_box 20000; then
  check "a design size that cannot be is refused" grep -qF "The design size is the screen or a size like 1024x768" <<<"$BOX_TEXT"
  probe press "$BOX" OK >/dev/null
else
  fail "no message for a design size that cannot be"
fi
check "no save dialog for a design size that cannot be" test -z "$(probe windows | awk -F'\t' '$4 == "Save As"')"
check "the studio still runs after it" running "$STUDIO_PID"

finish
