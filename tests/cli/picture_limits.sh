#!/usr/bin/env bash
# Pictures whose headers declare huge sizes: kvpack build and render either decode them
# at a reduced scale (a JPEG that will be shown smaller) or refuse them with one line
# naming the file and the limit, quickly and without taking gigabytes.
. "$(dirname "$0")/lib.sh"

printf 'MZ' >"$WORK/program.exe"

# A 16 x 16 JPEG whose frame header then declares W x H (its scan data ends at once).
declare_jpeg() {  # OUT W H CONVERT-OPTIONS...
  local out=$1 w=$2 h=$3; shift 3
  convert -size 16x16 xc:gray "$@" "$out.src.jpg" || fail "convert $out"
  python3 - "$out.src.jpg" "$out" "$w" "$h" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
w, h = int(sys.argv[3]), int(sys.argv[4])
i = 2
while data[i] == 0xFF and data[i + 1] not in (0xC0, 0xC1, 0xC2):
    i += 2 + (data[i + 2] << 8 | data[i + 3])
data[i + 5:i + 9] = bytes([h >> 8, h & 255, w >> 8, w & 255])
open(sys.argv[2], 'wb').write(data)
PY
}
declare_jpeg "$WORK/square.jpg" 32768 32768
declare_jpeg "$WORK/cmyk.jpg" 19536 29778 -colorspace CMYK
declare_jpeg "$WORK/progressive.jpg" 20000 20000 -interlace JPEG

# Whole, valid PNGs: one bit a pixel at 32768 x 32768 (about 130 KB) and 8-bit grey at
# 30000 x 30000 (about 900 KB), each blank.
python3 - "$WORK" <<'PY'
import struct, sys, zlib
def png(path, w, h, depth):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    row = bytes(1 + (w * depth + 7) // 8)
    z = zlib.compressobj(9)
    data = b''.join(z.compress(row * 256) for _ in range(h // 256)) + z.compress(row * (h % 256)) + z.flush()
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, depth, 0, 0, 0, 0)) +
                chunk(b'IDAT', data) + chunk(b'IEND', b''))
png(sys.argv[1] + '/onebit.png', 32768, 32768, 1)
png(sys.argv[1] + '/grey.png', 30000, 30000, 8)
# A bitmap file header declaring 30000 x 30000 at 24 bits, with no pixels behind it.
with open(sys.argv[1] + '/huge.bmp', 'wb') as f:
    f.write(b'BM' + struct.pack('<IHHI', 54, 0, 0, 54) + struct.pack('<IiiHHIIiiII', 40, 30000, 30000, 1, 24, 0, 0, 0, 0, 0, 0))
PY

# run NAME EXPECTED-TEXT ARGS...: kvpack within 2 seconds and 600 MB; EXPECTED-TEXT empty
# means success, otherwise one line on stderr holding it.
run() {
  local name=$1 text=$2; shift 2
  /usr/bin/time -f '%e %M' -o "$WORK/time" "$KVPACK" "$@" >"$WORK/stdout" 2>"$WORK/stderr"
  local rc=$?
  read -r seconds kbytes < <(tail -n 1 "$WORK/time")
  echo "$name: exit $rc, $seconds s, $((kbytes / 1024)) MB"
  awk -v s="$seconds" 'BEGIN { exit !(s < 2) }' || fail "$name: took $seconds s"
  [ "$kbytes" -lt 600000 ] || fail "$name: peak memory $kbytes kB"
  if [ -z "$text" ]; then
    [ $rc -eq 0 ] || fail "$name: $(cat "$WORK/stderr")"
  else
    [ $rc -ne 0 ] || fail "$name: exit status 0"
    [ "$(wc -l <"$WORK/stderr")" -eq 1 ] || fail "$name: stderr is not one line: $(cat "$WORK/stderr")"
    grep -qF -- "$text" "$WORK/stderr" || fail "$name: stderr lacks '$text': $(cat "$WORK/stderr")"
  fi
}

build=(build --out "$WORK/S.scr" --program "$WORK/program.exe" --pictures)
limit="over the limit of 64 Mpixel"
run "build: JPEG 32768x32768" "" "${build[@]}" "$WORK/square.jpg"
run "build: CMYK JPEG 19536x29778" "" "${build[@]}" "$WORK/cmyk.jpg"
run "build: progressive JPEG 20000x20000" "progressive.jpg: the picture needs more than the limit of 384 MiB" \
  "${build[@]}" "$WORK/progressive.jpg"
run "build: JPEG 32768x32768 kept as is" "square.jpg: the picture is 32768x32768 pixels, $limit" \
  "${build[@]}" "$WORK/square.jpg" --no-resize
run "build: one-bit PNG" "onebit.png: the picture is 32768x32768 pixels, $limit" "${build[@]}" "$WORK/onebit.png"
run "build: grey PNG" "grey.png: the picture is 30000x30000 pixels, $limit" "${build[@]}" "$WORK/grey.png"
run "build: BMP" "huge.bmp: the picture is 30000x30000 pixels, $limit" "${build[@]}" "$WORK/huge.bmp"

render=(render --style 60 --progress 50 --size 640x480 --out "$WORK/frame.png")
run "render: JPEG 32768x32768" "" "${render[@]}" --old "$WORK/square.jpg" --new "$WORK/cmyk.jpg"
run "render: one-bit PNG" "onebit.png: the picture is 32768x32768 pixels, $limit" "${render[@]}" --new "$WORK/onebit.png"
run "render: BMP" "huge.bmp: the picture is 30000x30000 pixels, $limit" "${render[@]}" --old "$WORK/huge.bmp"
run "render: JPEG at its own size" "square.jpg: the picture is 32768x32768 pixels, $limit" \
  render --style 60 --progress 100 --new "$WORK/square.jpg" --out "$WORK/frame.png"

# The stored picture of a scaled decode fits the show's box.
"$KVPACK" build --out "$WORK/S.scr" --program "$WORK/program.exe" --pictures "$WORK/square.jpg" >/dev/null &&
  "$KVPACK" extract "$WORK/S.scr" "$WORK/x" >/dev/null || fail "build and extract"
identify -format '%w %h' "$WORK/x/kvpic0.jpg" >"$WORK/size" || fail "identify"
read -r w h <"$WORK/size"
[ "${w:-0}" -ge 1 ] && [ "${w:-0}" -le 4096 ] && [ "${h:-0}" -le 4096 ] || fail "stored size $w x $h"
finish
