#!/usr/bin/env bash
# Pictures whose JPEG headers declare huge sizes, inside a show of four (interval 1, the
# 1024x768 design on the 1280x1024 screen): red; a progressive picture declaring 20000 x
# 20000 (its decoding would need gigabytes of coefficients); a baseline grey picture
# declaring 32768 x 32768; blue. The package walk reads only the headers, so all four are
# extracted. The progressive one is passed over like a missing picture, with no error
# box; the grey one is decoded scaled down to the screen and shown; red, grey and blue
# come in turn, and the show's memory stays far below what the declared sizes ask for.
set -uo pipefail
. "$(dirname "$0")/gui-lib.sh"
gui_init "$@"
[ "$SCREEN_W" = 1280 ] && [ "$SCREEN_H" = 1024 ] || { echo "needs a 1280x1024 display, not ${SCREEN_W}x$SCREEN_H"; exit 1; }

convert -size 16x16 xc:'#ff0000' -quality 95 "$WORK/0-red.jpg"
convert -size 16x16 xc:'#00ff00' -quality 95 -interlace JPEG "$WORK/1-progressive.jpg"
convert -size 16x16 xc:'#808080' -quality 95 "$WORK/2-grey.jpg"
convert -size 16x16 xc:'#0000ff' -quality 95 "$WORK/3-blue.jpg"
scr=$(make_saver huge --pictures "$WORK"/[0-3]-*.jpg --no-resize --design 1024x768 --interval 1 --quit none) ||
  exit 1
# Each picture is stored byte for byte: find it in the screensaver and make its frame
# header declare the size (the same number of bytes, so the package stays whole).
python3 - "$scr" "$WORK/1-progressive.jpg" 20000 "$WORK/2-grey.jpg" 32768 <<'PY' || fail "patching the sizes"
import sys
path = sys.argv[1]
data = bytearray(open(path, 'rb').read())
for picture, side in zip(sys.argv[2::2], sys.argv[3::2]):
    body = open(picture, 'rb').read()
    at = data.find(body)
    assert at > 0 and data.find(body, at + 1) < 0, picture
    i = 2
    while not (body[i] == 0xFF and body[i + 1] in (0xC0, 0xC1, 0xC2)):
        i += 2 + (body[i + 2] << 8 | body[i + 3])
    side = int(side)
    data[at + i + 5:at + i + 9] = bytes([side >> 8, side & 255, side >> 8, side & 255])
open(path, 'wb').write(data)
PY

# The middle of the fitted square picture (768x768 at 256,128).
middle_is() { near "$(region_mean "$1" 440 320 400 400)" "$2" 24; }
boxes() { probe windows --pid "$SHOW_WINPID" | awk -F'\t' '$3 == "#32770"' | wc -l; }
peak_mb() { awk '/^VmHWM:/ {print int($2 / 1024)}' "/proc/$SHOW_PID/status" 2>/dev/null; }

if start_show "$scr"; then
  check "huge: red comes" poll 15 eval 'f=$(shot red) && middle_is "$f" ff0000'
  check "huge: then the grey picture declaring 32768x32768, decoded scaled" \
    poll 10 eval 'f=$(shot grey) && middle_is "$f" 808080'
  check "huge: then blue (the progressive one passed over)" poll 10 eval 'f=$(shot blue) && middle_is "$f" 0000ff'
  check "huge: then red again" poll 10 eval 'f=$(shot red-again) && middle_is "$f" ff0000'
  check "huge: and grey again" poll 10 eval 'f=$(shot grey-again) && middle_is "$f" 808080'
  expect "huge: no error box" "$(boxes)" 0
  # The green of the progressive picture never shows: sampled while the show goes round.
  seen_green=0
  for i in 1 2 3 4 5 6; do
    f=$(shot "round-$i") && middle_is "$f" 00ff00 && seen_green=1
    sleep 0.5
  done
  expect "huge: the progressive picture never shows" "$seen_green" 0
  expect "huge: still no error box" "$(boxes)" 0
  peak=$(peak_mb)
  echo "huge: the show's peak memory: ${peak:-?} MB"
  check "huge: peak memory under 400 MB" eval '[ "${peak:-9999}" -lt 400 ]'
  check "huge: the show still runs" show_running
else
  fail "huge: no show window"
fi
stop_show
finish
