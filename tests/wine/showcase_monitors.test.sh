#!/usr/bin/env bash
# A show on a display of two monitors: the show runs as designed on the primary monitor
# and the other monitor is black for as long as the show runs; the mouse over the other
# monitor wakes a mouse-move show and a click there a click show, and every window of the
# show closes with it.
#
# Xvfb gives Wine one monitor whatever its heads, so this test runs its own X server: Xorg
# with two dummy screens joined by Xinerama (1280x1024 primary, 1024x768 right of it),
# and its own Wine prefix, which reads the monitors from Xinerama (with the video mode
# extension left alone).
set -uo pipefail
. "$(dirname "$0")/gui-lib.sh"
BINDIR0=$(cd "$3" && pwd)
XSTATE=$(dirname "$BINDIR0")/wine-monitors
XORG=/usr/lib/xorg/Xorg
for need in "$XORG" /usr/lib/xorg/modules/drivers/dummy_drv.so; do
  [ -e "$need" ] || { echo "missing $need (packages xserver-xorg-core and xserver-xorg-video-dummy)"; exit 1; }
done

stop_xorg() {
  if [ -f "$XSTATE/env" ]; then
    # shellcheck disable=SC1091
    (. "$XSTATE/env" && WINEPREFIX=$WINEPREFIX /usr/lib/wine/wineserver -k >/dev/null 2>&1)
  fi
  if [ -n "${XORG_PID:-}" ] && kill -0 "$XORG_PID" 2>/dev/null; then
    kill "$XORG_PID" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$XORG_PID" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$XORG_PID" 2>/dev/null
  fi
  return 0
}

rm -rf "$XSTATE" && mkdir -p "$XSTATE"
display=
for n in $(seq 251 299); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "no free X display number"; exit 1; }
cat >"$XSTATE/xorg.conf" <<'CONF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "card0"
  Driver "dummy"
  VideoRam 32768
EndSection
Section "Device"
  Identifier "card1"
  Driver "dummy"
  VideoRam 32768
EndSection
Section "Monitor"
  Identifier "monitor0"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "1280x1024" 108.00 1280 1328 1440 1688 1024 1025 1028 1066
EndSection
Section "Monitor"
  Identifier "monitor1"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
  Modeline "1024x768" 65.00 1024 1048 1184 1344 768 771 777 806
EndSection
Section "Screen"
  Identifier "screen0"
  Device "card0"
  Monitor "monitor0"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1280x1024"
    Virtual 1280 1024
  EndSubSection
EndSection
Section "Screen"
  Identifier "screen1"
  Device "card1"
  Monitor "monitor1"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1024x768"
    Virtual 1024 768
  EndSubSection
EndSection
Section "ServerLayout"
  Identifier "two heads"
  Screen 0 "screen0" 0 0
  Screen 1 "screen1" RightOf "screen0"
  Option "Xinerama" "on"
EndSection
CONF
"$XORG" ":$display" -config "$XSTATE/xorg.conf" -noreset -nolisten tcp -logfile "$XSTATE/xorg.log" \
  >"$XSTATE/xorg.out" 2>&1 &
XORG_PID=$!
trap stop_xorg EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
if ! kill -0 "$XORG_PID" 2>/dev/null; then echo "Xorg did not start:"; tail -20 "$XSTATE/xorg.log"; exit 1; fi
{
  echo "export DISPLAY=:$display"
  echo "export WINEPREFIX=$XSTATE/prefix"
  echo "export WINEDEBUG=-all"
  echo "export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'"
} >"$XSTATE/env"
(
  # shellcheck disable=SC1091
  . "$XSTATE/env"
  /usr/lib/wine/wine64 wineboot --init >"$XSTATE/wineboot.log" 2>&1
  # With the video mode extension, Wine 8 fails while listing the second head's modes.
  /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v UseXVidMode /t REG_SZ /d N /f >/dev/null 2>&1
  /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  /usr/lib/wine/wineserver -k
  /usr/lib/wine/wineserver -w
)

gui_init "$1" "$XSTATE" "$3"
trap 'gui_cleanup; stop_xorg' EXIT

monitors=$(probe monitors | sort)
expect "Wine reports both heads as monitors" "$monitors" "$(printf '0,0,1280,1024\tprimary\n1280,0,1024,768')"

# Something to see on the second monitor where nothing covers it.
start_program "$BINDIR/kvprobe.exe" paint 1280 0 1024 768 3060c0 --until "$(winpath "$WORK/paint.stop")"
probe wait-window --text "kvprobe paint" --visible --timeout 10000 >/dev/null || { echo "no painted window"; exit 1; }
check "before the show the second monitor shows the painted window" \
  poll 10 eval 'f=$(shot before) && near "$(region_mean "$f" 1280 0 1024 768)" 3060c0 8'

# The show's visible top-level windows as handle and rectangle.
show_windows() { probe windows --pid "$SHOW_WINPID" | awk -F'\t' '{print $1 "\t" $5}'; }

scr=$(make_saver monitors --design 1024x768 --interval 30 --quit mouse-move) || exit 1
if start_show "$scr"; then
  check "the show fills its area on the primary monitor" \
    poll 15 eval 'f=$(shot show) && not_black "$f" 128 128 1 768 && not_black "$f" 1151 128 1 768'
  check "the second monitor is black during the show" is_black "$f" 1280 0 1024 768
  wins=$(show_windows)
  expect "the show window on the primary monitor" "$(awk -F'\t' -v h="$SHOW_HWND" '$1 == h {print $2}' <<<"$wins")" \
    0,0,1280,1024
  expect "one more window of the show: the cover of the second monitor" \
    "$(awk -F'\t' -v h="$SHOW_HWND" '$1 != h {print $2}' <<<"$wins")" 1280,0,1024,768
  cover=$(awk -F'\t' -v h="$SHOW_HWND" '$1 != h {print $1}' <<<"$wins")
  sleep 2
  check "the second monitor stays black while the show runs" eval 'f=$(shot later) && is_black "$f" 1280 0 1024 768'
  # Moves over the cover alone, beyond 20 pixels of the top-left corner.
  for i in $(seq 14); do mouse_to $((1400 + i * 20)) $((300 + i * 10)); sleep 0.05; done
  check "mouse moves over the second monitor wake the mouse-move show" wait_ended "$SHOW_PID" 8
  check "the cover window went with the show" eval '[ -n "$cover" ] && probe wait-gone "$cover" --timeout 3000'
  check "after the show the second monitor shows the painted window again" \
    poll 10 eval 'f=$(shot after) && near "$(region_mean "$f" 1280 0 1024 768)" 3060c0 8'
else
  fail "no show window"
fi
stop_show

# A click-mode show: moves over the second monitor do not wake it, a click there does.
scr=$(make_saver clicks --design 1024x768 --interval 30 --quit click) || exit 1
if start_show "$scr"; then
  check "click: the second monitor is black" poll 15 eval 'f=$(shot click-show) && is_black "$f" 1280 0 1024 768'
  for i in $(seq 14); do mouse_to $((1400 + i * 20)) $((300 + i * 10)); sleep 0.05; done
  sleep 1
  check "click: the show runs on after moves over the second monitor" show_running
  click 1
  check "click: a click on the second monitor wakes the click show" wait_ended "$SHOW_PID" 8
else
  fail "click: no show window"
fi
stop_show
touch "$WORK/paint.stop"
finish
