#!/usr/bin/env bash
# Remakes the fuzz targets' seed corpora in tests/fuzz/corpus/TARGET/ (small files: a few
# KB each). Pictures come from ImageMagick, movies from ffmpeg and the FreeHEP fixtures,
# screensaver files from kvpack; the rest is written here byte by byte.
# usage: make-seeds.sh KVPACK MOVIE-FIXTURES-DIR
set -euo pipefail
KVPACK=$1 FIXTURES=$2
HERE=$(cd "$(dirname "$0")" && pwd)
C=$HERE/corpus
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
mkdir -p "$C"/{image,picture_fit,package_walk,movie,skin,installer,settings}

# Pictures: each colour model and layout the decoders tell apart.
I=$C/image
convert -size 16x12 gradient:red-blue "$TMP/g.png"
convert "$TMP/g.png" -quality 80 "$I/baseline.jpg"
convert "$TMP/g.png" -interlace JPEG "$I/progressive.jpg"
convert "$TMP/g.png" -colorspace Gray "$I/grey.jpg"
convert "$TMP/g.png" -colorspace CMYK "$I/cmyk.jpg"
convert "$TMP/g.png" -sampling-factor 4:2:2 "$I/subsampled.jpg"
convert "$TMP/g.png" -define png:color-type=2 "$I/rgb.png"
convert "$TMP/g.png" -alpha set -channel A -evaluate set 50% -define png:color-type=6 "$I/rgba.png"
convert "$TMP/g.png" -colors 4 -define png:color-type=3 "$I/palette.png"
convert "$TMP/g.png" -monochrome -define png:bit-depth=1 -define png:color-type=0 "$I/onebit.png"
convert "$TMP/g.png" -colorspace Gray -define png:bit-depth=16 "$I/grey16.png"
convert "$TMP/g.png" -interlace PNG "$I/interlaced.png"
convert "$TMP/g.png" -type TrueColor "BMP3:$I/rgb24.bmp"
convert "$TMP/g.png" -alpha set -define bmp:format=bmp4 "$I/bgra32.bmp"
convert "$TMP/g.png" -colors 16 -type Palette "BMP3:$I/palette4.bmp"
convert "$TMP/g.png" -colors 200 -type Palette -compress RLE "BMP3:$I/rle8.bmp"
convert "$TMP/g.png" -monochrome "BMP3:$I/onebit.bmp"
# Orientations 1..8 for the EXIF reader (stored in the JPEG's APP1 block).
for o in 1 3 6 8; do
  convert "$TMP/g.png" -orient "$(sed -n ${o}p <<'N'
TopLeft
TopRight
BottomRight
BottomLeft
LeftTop
RightTop
RightBottom
LeftBottom
N
)" "$TMP/o$o.jpg"
done

# picture_fit: two bytes for the box (width-1, height-1), then the picture.
F=$C/picture_fit
box() { printf "\\x$(printf %02x "$1")\\x$(printf %02x "$2")"; }
for f in baseline.jpg progressive.jpg cmyk.jpg rgb.png onebit.png rgb24.bmp; do
  { box 7 7; cat "$I/$f"; } >"$F/$f"
done
for o in 1 3 6 8; do { box 9 3; cat "$TMP/o$o.jpg"; } >"$F/orient$o.jpg"; done

# Movies: the small FreeHEP scenes, ffmpeg's Motion-JPEG at a tiny size, and the same
# FreeHEP movie (CWS) stored plain (FWS) and with LZMA (ZWS) by the rewriter below.
M=$C/movie
for f in transforms paint colors linestyles clip; do cp "$FIXTURES/$f.swf" "$M/$f.swf"; done
ffmpeg -v error -y -f lavfi -i testsrc=size=16x12:rate=2 -t 1.5 -c:v mjpeg -q:v 20 "$M/mjpeg.swf"
python3 - "$M" <<'PY'
import lzma, struct, sys, zlib
d = sys.argv[1]
raw = open(f"{d}/paint.swf", "rb").read()
assert raw[:3] == b"CWS"
body = zlib.decompress(raw[8:])
open(f"{d}/paint-fws.swf", "wb").write(b"FWS" + raw[3:8] + body)
# ZWS: version, length, compressed size, then the 5 LZMA properties and the raw stream.
filt = [{"id": lzma.FILTER_LZMA1, "dict_size": 1 << 16}]
alone = lzma.compress(body, format=lzma.FORMAT_ALONE, filters=filt)
props, stream = alone[:5], alone[13:]
open(f"{d}/paint-zws.swf", "wb").write(b"ZWS" + raw[3:8] + struct.pack("<I", len(stream)) + props + stream)
PY

# Movies with scripts, written action by action.
python3 "$HERE/script-seeds.py" "$M"

# Screensaver files: a picture show with music and a Flash show with a player movie and
# a frame tile, each behind a small stand-in program.
P=$C/package_walk
printf 'MZ stand-in program' >"$TMP/program.exe"
printf 'ID3 music' >"$TMP/a.mp3"
convert -size 4x4 xc:green "$TMP/tile.bmp"
"$KVPACK" build --quiet --out "$P/pictures.scr" --program "$TMP/program.exe" --pictures "$I/baseline.jpg" "$I/rgb.png" \
  --music "$TMP/a.mp3" --interval 3 --quit key --design 32x24 --effects 1-3 --frame "$TMP/tile.bmp" --use-frame
"$KVPACK" build --quiet --out "$P/flash.scr" --program "$TMP/program.exe" --flash "$M/transforms.swf" \
  --player-movie "$M/paint.swf" --music "$TMP/a.mp3" "$TMP/a.mp3" --design screen

# Skin files: a header, each section and a small picture of several parts.
python3 - "$C/skin" "$I/palette4.bmp" "$TMP" <<'PY'
import base64, struct, sys
d, bmp, tmp = sys.argv[1], sys.argv[2], sys.argv[3]
w, h = 8, 4
rows = b"".join(bytes([x * 30, y * 60, 200, 128]) for y in range(h) for x in range(w))
head = b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 32, 0, len(rows), 2835, 2835, 0, 0)
b32 = base64.b64encode(head + info + rows).decode()
open(f"{d}/full.mskn", "w").write(f"""\ufeffKVSKIN 1
# a comment
[Skin]
Name = Seed
[Colors]
Window = #102030
Text = #ffFFff
[Fonts]
Dialog = Tahoma, 8, bold, italic
[Image Button]
Parts = 2
Margins = 1, 1, 1, 1
Data = {b32}
[Image Check]
Data = {base64.b64encode(open(bmp, 'rb').read()).decode()}
[Future]
Anything = goes
""")
open(f"{d}/minimal.mskn", "w").write("KVSKIN 1\r\n[Colors]\r\nPage = #000000\r\n")
PY

# Installer files: a small Windows program (DOS header, PE header, two sections), a
# payload and its count; and the program alone.
python3 - "$C/installer" <<'PY'
import struct, sys
d = sys.argv[1]
def program():
    pe = 0x40
    dos = bytearray(0x40); dos[0:2] = b"MZ"; struct.pack_into("<I", dos, 0x3C, pe)
    opt = bytes(0xE0)
    coff = b"PE\0\0" + struct.pack("<HHIIIHH", 0x14C, 2, 0, 0, 0, len(opt), 0x102)
    table = b""
    raw = 0x200
    for name, size in ((b".text", 0x200), (b".data", 0x100)):
        table += struct.pack("<8sIIIIIIHHI", name, size, 0x1000, size, raw, 0, 0, 0, 0, 0x60000020)
        raw += size
    img = bytearray(dos + coff + opt + table)
    img += bytes(0x200 - len(img))
    img += b"\x90" * 0x300
    return bytes(img)
p = program()
payload = b"SCREENSAVER" * 8
open(f"{d}/installer.exe", "wb").write(p + payload + struct.pack("<i", len(payload)))
open(f"{d}/bare.exe", "wb").write(p)
open(f"{d}/symbols.exe", "wb").write(p + b"SYMBOLS" + struct.pack("<i", 7))
PY

# Settings: a type selector byte, the 33-byte record, then a stored value.
python3 - "$C/settings" <<'PY'
import struct, sys
d = sys.argv[1]
rec = struct.pack("<BBBBBiiiiiii", 0, 1, 0, 1, 0, 2, 5, 0, 4, 8, 1024, 768)
user = struct.pack("<BBBBBiiiiiii", 0, 0, 1, 0, 1, 0, 0, 0, 2, 30, 800, 600)
for sel, tail, name in ((0, user, "binary"), (0, user[:7], "short"), (1, b"t\0e\0x\0t\0", "string"),
                        (3, b"\1\0\0\0", "dword"), (4, user, "other"), (0x80, user, "unopenable"),
                        (0x40, b"", "missing"), (0, user + b"longer", "long")):
    open(f"{d}/{name}", "wb").write(bytes([sel]) + rec + tail)
PY

# Pictures and movies whose headers ask for far more than they hold: each must be
# refused (or decoded smaller) quickly, without allocating what it declares.
python3 - "$C" <<'PY'
import struct, sys, zlib
c = sys.argv[1]
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
jpeg = bytearray(open(f"{c}/image/baseline.jpg", "rb").read())
sof = jpeg.find(b"\xff\xc0")
jpeg[sof + 5:sof + 9] = struct.pack(">HH", 32768, 32768)
prog = bytearray(open(f"{c}/image/progressive.jpg", "rb").read())
sof = prog.find(b"\xff\xc2")
prog[sof + 5:sof + 9] = struct.pack(">HH", 29778, 19536)
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 60000, 60000, 1, 0, 0, 0, 0)) +
       chunk(b"IDAT", zlib.compress(bytes(60000 // 8 + 1) * 4)) + chunk(b"IEND", b""))
bmp = b"BM" + struct.pack("<IHHI", 70, 0, 0, 54) + struct.pack("<IiiHHIIiiII", 40, 40000, 40000, 1, 24, 0, 0, 0, 0, 0, 0) + bytes(16)
for name, data in (("huge.jpg", jpeg), ("huge-progressive.jpg", prog), ("huge-onebit.png", png), ("huge.bmp", bmp)):
    open(f"{c}/image/{name}", "wb").write(data)
    open(f"{c}/picture_fit/{name}", "wb").write(b"\x3f\x2f" + data)
paint = open(f"{c}/movie/paint.swf", "rb").read()
body = zlib.decompress(paint[8:])
open(f"{c}/movie/huge-cws.swf", "wb").write(b"CWS" + paint[3:4] + struct.pack("<I", 0xFFFFFFFF) + zlib.compress(body))
PY
