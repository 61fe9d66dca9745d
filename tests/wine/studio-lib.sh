# What the studio's Wine tests share: starting the studio, reading its list, and driving
# its message boxes and the system's file dialogs as a user does. Sourced after gui-lib.sh
# and gui_init; STUDIO_PID, WIN (the main window) and LIST (its list view) are set by
# studio_start.

TITLE='Kestrelview Studio'
[ -f "$BINDIR/studio.exe" ] || { echo "missing $BINDIR/studio.exe"; exit 1; }
kvpack() { "$KV_NATIVE_BIN/kvpack" "$@"; }

# studio_start ARGS...: starts studio.exe and waits for its window.
studio_start() {
  local found
  start_program "$BINDIR/studio.exe" "$@"
  STUDIO_PID=$PROGRAM_PID
  found=$(probe wait-window --text "$TITLE" --visible --timeout 30000) || return 1
  WIN=$(cut -f1 <<<"$found")
  LIST=$(probe children "$WIN" | awk -F'\t' '$2 == "SysListView32" {print $1; exit}')
  [ -n "$LIST" ]
}
# The list's item texts in order, one a line.
list_names() { probe list-items "$LIST" | cut -f2; }
list_count() { [ "$(list_names | wc -l)" -eq "$1" ]; }
# The status line while it counts the list ("12 pictures.", "3 movies. …").
status_line() { probe children "$WIN" | awk -F'\t' '$3 ~ /^[0-9]+ (pictures|movies)/ {print $3; exit}'; }
# locate TEXT / click_on TEXT: the main window's visible child of that text (gui-lib).
locate() { locate_child "$WIN" "$1"; }
click_on() { click_child "$WIN" "$1"; }
# The studio's message box (a dialog under the program's title): sets BOX and BOX_TEXT.
wait_box() {
  local found
  found=$(probe wait-window --class '#32770' --text "$TITLE" --visible --timeout "${1:-60000}") || return 1
  BOX=$(cut -f1 <<<"$found")
  BOX_TEXT=$(probe children "$BOX")  # the text's lines are lines of their own here
}
# focus_title TITLE: the top-level window of that title gets the keyboard.
focus_title() {
  local xw
  xw=$(xdotool search --name "^$1\$" | head -n 1)
  [ -n "$xw" ] && xdotool windowactivate --sync "$xw" 2>/dev/null
  sleep 0.3
}
focus_studio() { focus_title "$TITLE"; }
# file_dialog TITLE TEXT...: the system's file dialog of that title is there; each text is
# typed into its name box followed by Enter (a folder first moves the dialog there).
file_dialog() {
  local found dlg xw title=$1; shift
  found=$(probe wait-window --text "$title" --visible --timeout 20000) || return 1
  dlg=$(cut -f1 <<<"$found")
  xw=$(xdotool search --name "^$title\$" | head -n 1)
  [ -n "$xw" ] && xdotool windowfocus --sync "$xw" 2>/dev/null
  sleep 0.5
  local text
  for text in "$@"; do
    key ctrl+a
    xdotool type --delay 20 "$text"
    sleep 0.3
    key Return
    sleep 1
  done
  probe wait-gone "$dlg" --timeout 20000 >/dev/null
}
# save_as WINDOWS-PATH [TITLE]: the save dialog (or the one of that title) takes the path.
save_as() { file_dialog "${2:-Save As}" "$1"; }
# await_success [SHOT]: the message after a build says the screensaver is ready (a
# screenshot of it taken first when named); OK pressed. BOX_TEXT keeps its text.
await_success() {
  if ! wait_box 120000; then
    fail "no message after the build"
    return 1
  fi
  [ -n "${1:-}" ] && shot "$1" >/dev/null
  check "the success message" grep -qF "	The screensaver is ready:" <<<"$BOX_TEXT"
  probe press "$BOX" OK >/dev/null
  probe wait-gone "$BOX" --timeout 10000 >/dev/null
}
# The Transitions page's tree of styles (TREE, its handle, set by the test). Its lines:
# handle, depth, text, state image (1 unchecked, 2 checked, 3 some, 4 cannot be chosen),
# selected, expanded, text rectangle.
items() { probe tree-items "$TREE"; }
# The checked styles' numbers, ascending, comma-separated.
checked_styles() { items | awk -F'\t' '$2 == 1 && $4 == 2 {split($3, w, " "); print w[1]}' | sort -n | paste -sd,; }
