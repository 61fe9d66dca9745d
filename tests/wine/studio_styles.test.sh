#!/usr/bin/env bash
# The studio's Transitions page driven as a user drives it: every usable style chosen at
# first; None, then three styles checked with the keyboard and the mouse; styles a show
# never draws stay unchecked; selecting a style plays it in the preview; the build holds
# exactly the three styles (what kvpack build --effects makes), the project file too, and
# opening it again shows them; nothing chosen is refused before the save dialog.
#   bash tests/wine/studio_styles.test.sh WINE_ENV STATE BINDIR
set -uo pipefail
. "$(dirname "$0")/gui-lib.sh"
gui_init "$@"
. "$(dirname "$0")/studio-lib.sh"

NOTHING_CHOSEN='Choose at least one transition style (or a plain cut).'
mkdir -p "$WORK/photos" "$WORK/out"
mapfile -t names < <(cd "$PHOTOS" && ls -- *.jpg | LC_ALL=C sort | head -n 6)
for n in "${names[@]}"; do cp "$PHOTOS/$n" "$WORK/photos/"; done

# The main window's visible child of that class: its handle.
child_of_class() { probe children "$WIN" | awk -F'\t' -v c="$1" '$2 == c && $5 == "visible" {print $1; exit}'; }

# --- the tree of styles ---------------------------------------------------------------
# style N FIELD / family NAME FIELD: a field of that style's or family's line.
style() { items | awk -F'\t' -v n="$1 " -v f="$2" '$2 == 1 && index($3, n) == 1 {print $f; exit}'; }
family() { items | awk -F'\t' -v n="$1" -v f="$2" '$2 == 0 && index($3, n) == 1 {print $f; exit}'; }
count_line() { probe children "$WIN" | awk -F'\t' '$3 ~ / styles chosen|^Nothing chosen|^Only a plain cut/ {print $3; exit}'; }
preview_label() { probe children "$WIN" | awk -F'\t' '$3 ~ /^Preview: / {print $3; exit}'; }
# click_rect L,T,W,H [DX]: a click in the middle of the rectangle's height, DX from its
# left edge (its middle without DX); a negative DX lands left of it, on the check box.
click_rect() {
  local l t w h
  IFS=, read -r l t w h <<<"$1"
  [ -n "$h" ] || return 1
  mouse_to $((l + ${2:-$((w / 2))})) $((t + h / 2)) && click 1 && sleep 0.4
}
# click_style N [DX] / click_family NAME [DX]: a click on that line of the tree, which
# must be in view.
click_style() { check "style $1 in view for a click" click_rect "$(style "$1" 7)" "${2:-}"; }
click_family() { check "$1 in view for a click" click_rect "$(family "$1" 7)" "${2:-}"; }
# The darkest channel value (0..255) in a region of a screenshot.
region_min() {
  local l t w h
  IFS=, read -r l t w h <<<"$2"
  /usr/bin/convert "$1" -crop "${w}x${h}+${l}+${t}" +repage -format '%[fx:round(255*minima)]' info: 2>/dev/null
}

studio_start "$(winpath "$WORK/photos")" || { fail "no studio window with its list"; finish; }
check "6 pictures in the list" poll 20 list_count 6
sleep 2  # the thumbnails come in the background
# The first picture selected: the preview plays a style picked on the page on it.
focus_studio
IFS=, read -r LL LT LW LH <<<"$(probe children "$WIN" | awk -F'\t' -v h="$LIST" '$1 == h {print $4}')"
mouse_to $((LL + 85)) $((LT + 70)) && click 1 && sleep 1

# The Transitions tab, clicked.
TABS=$(child_of_class SysTabControl32)
click_rect "$(probe tab-items "$TABS" | awk -F'\t' '$2 == "Transitions" {print $3}')"
expect "the Transitions tab is open" "$(probe tab-items "$TABS" | awk -F'\t' '$4 == "selected" {print $2}')" Transitions
TREE=$(child_of_class SysTreeView32)
[ -n "$TREE" ] || { fail "no tree of styles on the Transitions page"; finish; }
shot page-default >/dev/null

# At first every usable style is chosen; the others cannot be, and say why.
usable=$(items | awk -F'\t' '$2 == 1 && $4 != 4' | wc -l)
expect "the usable styles" "$usable" 103
expect "every usable style chosen at first" "$(checked_styles | tr ',' '\n' | wc -l)" 103
for s in 7 27 51 119 122; do
  expect "style $s cannot be chosen" "$(style $s 4)" 4
  check "style $s says it is not in shows" grep -q '(not in shows)$' <<<"$(style $s 3)"
done
for s in 123 142 150; do
  expect "style $s cannot be chosen" "$(style $s 4)" 4
  check "style $s says it is for the preview only" grep -q '(preview only)$' <<<"$(style $s 3)"
done
expect "a style's line: its number and name" "$(style 3 3)" "3  Slide in from right"
expect "the families" "$(items | awk -F'\t' '$2 == 0 {sub(/ \xe2\x80\x94 .*/, "", $3); print $3}' | paste -sd,)" \
  "Rectangle wipes,Curved reveals,Bars and shreds,Criss cross,Triangle reveals,Fade and pivots,Speckles,Pushes and blinds,Sweeps and turns"
expect "a family with every usable style chosen" "$(family 'Rectangle wipes' 4)" 2
expect "a family a show never draws" "$(family Speckles 3)" "Speckles — preview only"
expect "the count" "$(count_line)" "103 of 103 styles chosen."

# None clears every style.
click_child "$WIN" None
expect "None leaves no style checked" "$(checked_styles)" ""
expect "None: every family unchecked or out of reach" "$(items | awk -F'\t' '$2 == 0 {print $4}' | sort -u | paste -sd,)" "1,4"
expect "the count says nothing is chosen" "$(count_line)" "Nothing chosen: choose a style or a plain cut."

# The keyboard: the family selected, Right opens it, Down to style 3, space checks it;
# Up to 27 (set aside): space leaves it; Down to 28: checked.
click_family 'Rectangle wipes'
key Right && sleep 0.3
expect "Right opens the family" "$(family 'Rectangle wipes' 6)" expanded
key Down Down Down space && sleep 0.3
expect "Down three times selects style 3" "$(items | awk -F'\t' '$5 == "selected" {print $3}')" "3  Slide in from right"
expect "space checks style 3" "$(style 3 4)" 2
expect "the family shows some of its styles chosen" "$(family 'Rectangle wipes' 4)" 3
for _ in $(seq 24); do key Down; done
key space && sleep 0.3
expect "style 27 selected" "$(style 27 5)" selected
expect "space cannot check style 27" "$(style 27 4)" 4
key Down space && sleep 0.3
expect "space checks style 28" "$(style 28 4)" 2
key space && sleep 0.3
expect "space again clears it" "$(style 28 4)" 1
key space && sleep 0.3
key Left Left && sleep 0.3
expect "Left, Left closes the family" "$(family 'Rectangle wipes' 6)" -
expect "the family's line counts its chosen styles" "$(family 'Rectangle wipes' 3)" "Rectangle wipes — 2 of 42 chosen"

# The mouse: the next family opened, style 64's box clicked.
click_family 'Bars and shreds'
key Right && sleep 0.3
click_style 64 -8
expect "a click on its box checks style 64" "$(style 64 4)" 2
sleep 3

# Selecting a style plays it in the preview and names it; it does not check it.
PANE=$(probe children "$WIN" | awk -F'\t' '$2 == "KestrelviewWindow" && $5 == "visible" {print $4; exit}')
IFS=, read -r PL PT PW PH <<<"$PANE"
click_style 63
early=$(shot preview-early)
sleep 3
late=$(shot preview-late)
expect "the preview names the selected style" "$(preview_label)" "Preview: Bars right then left"
check "the preview pane moves" differs "$early" "$late" "$PL" "$PT" "$PW" "$PH"
check "the preview ends on a picture" not_black "$late" "$PL" "$PT" "$PW" "$PH"
expect "selecting a style leaves it unchecked" "$(style 63 4)" 1

key Left Left && sleep 0.3  # the family closed again

# Styles above 122 cannot be checked, alone or by their family's box.
click_family Speckles -8
expect "the family's box cannot check styles a show never draws" "$(family Speckles 4)" 4
click_family Speckles
key Right && sleep 0.3
click_style 123 -8
expect "a click cannot check style 123" "$(style 123 4)" 4
greyed=$(shot page-greyed)
# Greyed text against black: the darkest pixel of each line's text.
dark_usable=$(region_min "$greyed" "$(family 'Fade and pivots' 7)")
dark_greyed=$(region_min "$greyed" "$(style 125 7)")
check "a usable family's line is black ($dark_usable)" test "${dark_usable:-255}" -le 64
check "a style a show never draws is greyed ($dark_greyed)" test "${dark_greyed:-0}" -ge 96

expect "the three styles checked" "$(checked_styles)" "3,28,64"
expect "the count" "$(count_line)" "3 of 103 styles chosen."
shot page-three >/dev/null

# The build holds exactly those styles: what kvpack build --effects 3,28,64 makes.
out="$WORK/out/Holiday.scr"
key ctrl+b
save_as "$(winpath "$out")" || fail "the save dialog did not take the name"
await_success
if [ -f "$out" ]; then
  kvpack inspect "$out" >"$WORK/inspect.txt" 2>&1 || fail "kvpack inspect: $(cat "$WORK/inspect.txt")"
  expect "the package's usable styles" "$(grep -E '^usable styles' "$WORK/inspect.txt")" "usable styles (3): 3 28 64"
  args=()
  for n in "${names[@]}"; do args+=("$WORK/photos/$n"); done
  kvpack build --out "$WORK/same.scr" --program "$BINDIR/showcase.scr" --effects 3,28,64 --pictures "${args[@]}" \
    >/dev/null || fail "kvpack build"
  check "the studio's build equals kvpack build --effects 3,28,64 byte for byte" cmp -s "$out" "$WORK/same.scr"
else
  fail "no screensaver file was built"
fi

# The project file keeps the styles; All styles is kept as "all"; opening the first
# project shows its three styles again.
effects_of() { python3 -c 'import json, sys; print(json.dumps(json.load(open(sys.argv[1]))["effects"]))' "$1" 2>&1; }
focus_studio
key ctrl+s
save_as "$(winpath "$WORK/Three.kvshow")" || fail "the project's save dialog"
poll 10 test -f "$WORK/Three.kvshow"
expect "the project's styles" "$(effects_of "$WORK/Three.kvshow")" "[3, 28, 64]"
key alt+l && sleep 0.4  # All styles by its mnemonic
expect "All styles checks every usable style" "$(checked_styles | tr ',' '\n' | wc -l)" 103
key ctrl+s
save_as "$(winpath "$WORK/All.kvshow")" || fail "the second project's save dialog"
poll 10 test -f "$WORK/All.kvshow"
expect "every usable style is saved as all" "$(effects_of "$WORK/All.kvshow")" '"all"'
key ctrl+o
save_as "$(winpath "$WORK/Three.kvshow")" Open || fail "the project's open dialog"
three_again() { [ "$(checked_styles)" = "3,28,64" ]; }
check "the opened project's three styles" poll 10 three_again

# Nothing chosen: the build is refused in the page's words before any save dialog.
focus_studio
click_child "$WIN" None
key ctrl+b
if wait_box 20000; then
  check "nothing chosen is refused" grep -qF "$NOTHING_CHOSEN" <<<"$BOX_TEXT"
  shot nothing-chosen >/dev/null
  probe press "$BOX" OK >/dev/null
  probe wait-gone "$BOX" --timeout 10000 >/dev/null
else
  fail "no message when nothing is chosen"
fi
check "no save dialog when nothing is chosen" test -z "$(probe windows | awk -F'\t' '$4 == "Save As"')"
# A plain cut alone is a choice: the project saves style 0.
click_child "$WIN" "A plain cut"
expect "the count with a plain cut alone" "$(count_line)" "Only a plain cut: no transitions."
focus_studio
key ctrl+s
save_as "$(winpath "$WORK/Cut.kvshow")" || fail "the plain cut project's save dialog"
poll 10 test -f "$WORK/Cut.kvshow"
expect "a plain cut alone is saved as style 0" "$(effects_of "$WORK/Cut.kvshow")" "[0]"
check "the studio still runs" running "$STUDIO_PID"

finish
