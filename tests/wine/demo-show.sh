#!/usr/bin/env bash
# Plays a screensaver file under Wine as the demo does: on $DISPLAY when there is one,
# otherwise on a private Xvfb display. Saves a screenshot during the first transition and
# one after it into OUTDIR, then wakes the show with mouse moves and checks that it ended.
#   demo-show.sh SAVER.scr OUTDIR
set -uo pipefail
saver=$1
out=$2
# shellcheck disable=SC1091
. "$(dirname "$0")/demo-env.sh"

say "playing the show on display $DISPLAY"
"$WINE" "$saver" /s >"$out/show.log" 2>&1 &
pid=$!
# The first picture comes on the first tick, a second after the window appears; a
# default transition lasts about a second.
if [ -f "$PROBE" ]; then
  probe wait-window --class KestrelviewWindow --visible --timeout 20000 >/dev/null || sleep 3
else
  sleep 4
fi
sleep 1.5
import -window root "$out/show-transition.png"
sleep 3
import -window root "$out/show-after.png"
say "screenshots: $out/show-transition.png $out/show-after.png"

# Wake the show: more than ten mouse moves away from the top-left corner.
for i in $(seq 1 15); do xdotool mousemove $((100 + i * 20)) $((100 + i * 15)); sleep 0.05; done
for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  say "the show did not end on the mouse moves"
  kill "$pid" 2>/dev/null
  exit 1
fi
say "the show ended on the mouse moves"
