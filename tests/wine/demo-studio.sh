#!/usr/bin/env bash
# Opens the studio under Wine with a folder of photographs, as the demo does: on $DISPLAY
# when there is one (it stays open until it is closed), otherwise on a private Xvfb
# display. Saves screenshots of the window with its thumbnails and during a preview
# transition into OUTDIR.
#   demo-studio.sh STUDIO.exe PHOTO-FOLDER OUTDIR
set -uo pipefail
studio=$1
photos=$2
out=$3
# shellcheck disable=SC1091
. "$(dirname "$0")/demo-env.sh"

say "opening the studio on display $DISPLAY with $photos"
"$WINE" "$studio" "Z:${photos//\//\\}" >"$out/studio.log" 2>&1 &
pid=$!
found=$(probe wait-window --text 'Kestrelview Studio' --visible --timeout 30000) || {
  say "the studio's window did not appear"
  kill "$pid" 2>/dev/null
  exit 1
}
win=$(cut -f1 <<<"$found")
# The thumbnails come in the background; the status line says when they are all in.
for _ in $(seq 1 120); do
  probe children "$win" | grep -q $'\t[0-9]* pictures\.\t' && break
  sleep 0.5
done
list=$(probe children "$win" | awk -F'\t' '$2 == "SysListView32" {print $4; exit}')
IFS=, read -r x y _ _ <<<"$list"
# The second picture selected: the preview brings it in from the first.
xdotool mousemove $((x + 255)) $((y + 70)) click 1
sleep 0.4
import -window root "$out/studio-preview.png"
sleep 3
import -window root "$out/studio.png"
say "screenshots: $out/studio.png $out/studio-preview.png"
if [ -n "$PRIVATE" ]; then
  probe send-syscommand "$win" F060 >/dev/null  # SC_CLOSE
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    say "the studio did not close"
    kill "$pid" 2>/dev/null
    exit 1
  fi
else
  say "close the studio to end the demo"
  wait "$pid"
fi
