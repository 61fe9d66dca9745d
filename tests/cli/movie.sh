#!/usr/bin/env bash
# kvpack movie, and what kvpack inspect and kvpack build say about movies: on movies that
# ffmpeg writes here, and on the shared FreeHEP movies when KV_MOVIE_FIXTURES names them.
. "$(dirname "$0")/lib.sh"
SWF_TAGS=${KV_ROOT:-$(dirname "$0")/../..}/tests/movies/swf_tags.py

# Motion-JPEG frames (a picture each frame, as bitmaps the player draws), ffmpeg's own
# decoding of them, and the same movie compressed both ways.
ff() { ffmpeg -nostdin -v error -y "$@"; }
ff -f lavfi -i testsrc=size=320x240:rate=10 -t 2 -c:v mjpeg -f swf "$WORK/testsrc.swf"
mkdir -p "$WORK/ref"
ff -i "$WORK/testsrc.swf" -sws_flags bicubic+full_chroma_int+full_chroma_inp+accurate_rnd "$WORK/ref/%04d.png"
[ "$(ls "$WORK/ref" | wc -l)" -eq 20 ] || { echo "ffmpeg did not write the 20 frames"; exit 1; }
python3 - "$WORK/testsrc.swf" "$WORK/testsrc-cws.swf" <<'PY'
import sys, zlib
data = open(sys.argv[1], 'rb').read()
open(sys.argv[2], 'wb').write(b'CWS' + data[3:8] + zlib.compress(data[8:]))
PY
python3 "$SWF_TAGS" --zws "$WORK/testsrc.swf" "$WORK/testsrc-zws.swf"
# Video streams and sound, which the built-in player does not play.
ff -f lavfi -i testsrc=size=320x240:rate=10 -t 1 -c:v flv -f swf "$WORK/video.swf"
ff -f lavfi -i testsrc=size=160x120:rate=10 -f lavfi -i sine=frequency=440 -t 1 -c:v mjpeg -c:a mp3 \
  -f swf "$WORK/sound.swf"
head -c 80000 "$WORK/testsrc.swf" >"$WORK/cut.swf"  # ends inside the eighth picture

size() { identify -format '%wx%h' "$1"; }
px() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }
# mae A B: the mean absolute difference of two pictures of one size, 0 to 1.
mae() { compare -metric MAE "$1" "$2" null: 2>&1 | sed 's/.*(\(.*\))/\1/'; }
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }

# Frame N is ffmpeg's frame N, and not its neighbour: the first, a middle and the last.
for case in "1 2" "5 6" "20 19"; do
  read -r n other <<<"$case"
  ref=$WORK/ref/$(printf %04d "$n").png
  check "frame $n" "$KVPACK" movie --movie "$WORK/testsrc.swf" --frame "$n" --out "$WORK/f$n.png"
  check "frame $n is 320x240" [ "$(size "$WORK/f$n.png")" = 320x240 ]
  d=$(mae "$WORK/f$n.png" "$ref")
  check "frame $n is ffmpeg's (MAE $d)" below "$d" 0.0005
  d=$(mae "$WORK/f$n.png" "$WORK/ref/$(printf %04d "$other").png")
  check "frame $n is not frame $other (MAE $d)" below 0.001 "$d"
done

# --size: the stage fitted with its proportions kept, the background colour (white: the
# movie sets none) in the bars above and below.
check "--size 400x400" "$KVPACK" movie --movie "$WORK/testsrc.swf" --frame 1 --out "$WORK/fit.png" --size 400x400
check "fitted size" [ "$(size "$WORK/fit.png")" = 400x400 ]
for y in 0 49 350 399; do
  check "bar at y $y is white" [ "$(px "$WORK/fit.png" 200 "$y")" = "srgb(255,255,255)" ]
done
convert "$WORK/fit.png" -crop 400x300+0+50 +repage "$WORK/fit-stage.png"
convert "$WORK/ref/0001.png" -resize '400x300!' "$WORK/ref-400.png"
d=$(mae "$WORK/fit-stage.png" "$WORK/ref-400.png")
check "the stage fills 400x300 between the bars (MAE $d)" below "$d" 0.01

# --frames: files named by frame number, each the picture --frame gives.
check "--frames" "$KVPACK" movie --movie "$WORK/testsrc.swf" --frames 5,1,10-12,5 --out "$WORK/list"
check "frames written: $(ls "$WORK/list" | tr '\n' ' ')" \
  [ "$(ls -A "$WORK/list" | tr '\n' ' ')" = "0001.png 0005.png 0010.png 0011.png 0012.png " ]
check "0005.png is frame 5" cmp -s "$WORK/list/0005.png" "$WORK/f5.png"

# --sheet: 20 thumbnails of 192x144, 8 to a row with 4-pixel gaps, 14 pixels for each
# number; the first and the last in their places.
check "--sheet" "$KVPACK" movie --movie "$WORK/testsrc.swf" --sheet "$WORK/sheet.png"
check "sheet size $(size "$WORK/sheet.png")" [ "$(size "$WORK/sheet.png")" = 1572x490 ]
thumb() { convert "$WORK/sheet.png" -crop "192x144+$((4 + $2 * 196))+$((4 + $3 * 162))" +repage "$1"; }
thumb "$WORK/t1.png" 0 0
thumb "$WORK/t20.png" 3 2
convert "$WORK/ref/0001.png" -resize '192x144!' "$WORK/r1.png"
convert "$WORK/ref/0020.png" -resize '192x144!' "$WORK/r20.png"
d=$(mae "$WORK/t1.png" "$WORK/r1.png") && check "first thumbnail is frame 1 (MAE $d)" below "$d" 0.02
d=$(mae "$WORK/t20.png" "$WORK/r20.png") && check "last thumbnail is frame 20 (MAE $d)" below "$d" 0.02
d=$(mae "$WORK/t20.png" "$WORK/r1.png") && check "last thumbnail is not frame 1 (MAE $d)" below 0.03 "$d"
check "--frames with --sheet" "$KVPACK" movie --movie "$WORK/testsrc.swf" --frames 1-3 --sheet "$WORK/three.png"
check "a sheet of 3 is one row" [ "$(size "$WORK/three.png")" = 592x166 ]

# A damaged movie plays the frames before the damage, with one warning.
"$KVPACK" movie --movie "$WORK/cut.swf" --frame 7 --out "$WORK/cut7.png" 2>"$WORK/cut.err"
check "damaged movie: frame 7 drawn" [ -f "$WORK/cut7.png" ]
check "damaged movie: one warning: $(cat "$WORK/cut.err")" [ "$(wc -l <"$WORK/cut.err")" -eq 1 ]
check "damaged movie: the warning names the damage" \
  grep -q "^kvpack: warning: $WORK/cut.swf: the movie is damaged (it ends inside tag 21 at byte [0-9]*); the 7 frames before it play$" "$WORK/cut.err"
d=$(mae "$WORK/cut7.png" "$WORK/ref/0007.png") && check "damaged movie: frame 7 is ffmpeg's (MAE $d)" below "$d" 0.0005
"$KVPACK" inspect "$WORK/cut.swf" >"$WORK/cut.txt"
grep -q '^  damaged .*(the 7 frames before it play)$' "$WORK/cut.txt" || fail "inspect damaged: $(cat "$WORK/cut.txt")"

# A picture that cannot be decoded: its frame shows without it, and the message comes once.
python3 - "$WORK/testsrc.swf" "$WORK/badjpeg.swf" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
sofs = [i for i in range(len(data) - 1) if data[i] == 0xFF and data[i + 1] == 0xC0]
data[sofs[2] + 5:sofs[2] + 7] = b'\0\0'  # the third picture's height: 0
open(sys.argv[2], 'wb').write(data)
PY
"$KVPACK" movie --movie "$WORK/badjpeg.swf" --frames 2-5 --out "$WORK/badjpeg" 2>"$WORK/badjpeg.err"
check "undecodable picture: frames written" [ "$(ls "$WORK/badjpeg" | wc -l)" -eq 4 ]
check "undecodable picture: one warning: $(cat "$WORK/badjpeg.err")" [ "$(wc -l <"$WORK/badjpeg.err")" -eq 1 ]
check "undecodable picture: the warning says why" \
  grep -q "^kvpack: warning: $WORK/badjpeg.swf: .*JPEG error" "$WORK/badjpeg.err"
check "undecodable picture: its frame shows the background" [ "$(px "$WORK/badjpeg/0003.png" 100 100)" = "srgb(255,255,255)" ]
d=$(mae "$WORK/badjpeg/0004.png" "$WORK/ref/0004.png") && check "the next frame is whole (MAE $d)" below "$d" 0.0005

O=$WORK/out
expect_failure "missing movie" "$WORK/none.swf: no such file" movie --movie "$WORK/none.swf" --frame 1 --out "$O/f.png"
expect_failure "not a movie" "not a Flash movie" movie --movie "$SWF_TAGS" --frame 1 --out "$O/f.png"
# Past the main timeline's last frame the movie plays on (sprites and scripts would go
# on); its main timeline, which kvpack does not loop, stays on its last frame.
"$KVPACK" movie --movie "$WORK/testsrc.swf" --frames 1,20-21 --out "$O/past"
check "frame 21 of 20 is drawn as the last" cmp -s "$O/past/0020.png" "$O/past/0021.png"
cmp -s "$O/past/0021.png" "$O/past/0001.png" && fail "frame 21 of 20 is the first frame" || pass
expect_failure "a frame too far" "frame 100001 is too far" movie --movie "$WORK/testsrc.swf" --frame 100001 --out "$O/f.png"
expect_failure "damaged movie, frame beyond what was read" "which has 7 frames" \
  movie --movie "$WORK/cut.swf" --frame 8 --out "$O/f.png"
expect_failure "frame 0" "--frame" movie --movie "$WORK/testsrc.swf" --frame 0 --out "$O/f.png"
expect_failure "bad --frames" "--frames" movie --movie "$WORK/testsrc.swf" --frames 3-1 --out "$O/d"
expect_failure "bad --size" "--size" movie --movie "$WORK/testsrc.swf" --frame 1 --size 400 --out "$O/f.png"
expect_failure "--size too large" "too large" movie --movie "$WORK/testsrc.swf" --frame 1 --size 32768x32768 --out "$O/f.png"
python3 -c 'import struct, sys
body = b"\0" + struct.pack("<HHH", 10 << 8, 1, 1 << 6) + b"\0\0"  # no stage, one empty frame
open(sys.argv[1], "wb").write(b"FWS\x08" + struct.pack("<I", 8 + len(body)) + body)' "$WORK/nostage.swf"
expect_failure "a stage of no pixels" "its stage is 0x0 pixels: give --size" \
  movie --movie "$WORK/nostage.swf" --frame 1 --out "$O/f.png"
check "a stage of no pixels drawn with --size" "$KVPACK" movie --movie "$WORK/nostage.swf" --frame 1 --size 30x20 \
  --out "$WORK/nostage.png"
check "... all background" [ "$(convert "$WORK/nostage.png" -format '%k' info:)" = 1 ]
expect_failure "--frame and --frames" "not both" movie --movie "$WORK/testsrc.swf" --frame 1 --frames 2 --out "$O/f.png"
expect_failure "sheet not PNG" "--sheet" movie --movie "$WORK/testsrc.swf" --sheet "$O/s.jpg"
expect_failure "--frames without output" "--out" movie --movie "$WORK/testsrc.swf" --frames 1
expect_failure "output folder missing" "$O/no/f.png" movie --movie "$WORK/testsrc.swf" --frame 1 --out "$O/no/f.png"

# inspect: a movie given directly, compressed either way; what is not played.
facts() {  # FILE FORMAT STAGE RATE FRAMES NOT-PLAYED
  "$KVPACK" inspect "$1" >"$WORK/facts.txt" || fail "inspect $1: exit status"
  local want
  want=$(printf '  format       %s\n  stage        %s pixels\n  frame rate   %s fps\n  frames       %s\n  not played   %s' \
    "$2" "$3" "$4" "$5" "$6")
  check "inspect $(basename "$1"): $(cat "$WORK/facts.txt")" [ "$(sed -n '2,6p' "$WORK/facts.txt")" = "$want" ]
}
facts "$WORK/testsrc.swf" "FWS (no compression), version 4" 320x240 10 "20 (the header says 0)" nothing
facts "$WORK/testsrc-cws.swf" "CWS (zlib), version 4" 320x240 10 "20 (the header says 0)" nothing
facts "$WORK/testsrc-zws.swf" "ZWS (LZMA), version 4" 320x240 10 "20 (the header says 0)" nothing
facts "$WORK/video.swf" "FWS (no compression), version 6" 320x240 10 10 video
facts "$WORK/sound.swf" "FWS (no compression), version 4" 160x120 10 "10 (the header says 0)" sound
grep -q '^  warning: the built-in player shows nothing of it' <("$KVPACK" inspect "$WORK/video.swf") ||
  fail "inspect: the video movie draws nothing"
if "$KVPACK" inspect "$WORK/sound.swf" | grep -q warning; then fail "inspect: the sound movie draws its pictures"; fi

# Whether the player draws anything, judged without drawing: small movies that place a
# red square in different ways, each drawn to see that the warning agrees with the frame.
mkdir -p "$WORK/placed"
python3 - "$WORK/placed" <<'PY'
import struct, sys

class Bits:
    def __init__(s): s.bits = ''
    def u(s, v, n): s.bits += format(v, '0%db' % n) if n else ''
    def sb(s, v, n): s.u(v & ((1 << n) - 1), n)
    def bytes(s):
        b = s.bits + '0' * (-len(s.bits) % 8)
        return bytes(int(b[i:i + 8], 2) for i in range(0, len(b), 8))

def rect(x0, x1, y0, y1, n=15):
    b = Bits(); b.u(n, 5)
    for v in (x0, x1, y0, y1): b.sb(v, n)
    return b.bytes()

def tag(code, body=b''):
    if len(body) < 63: return struct.pack('<H', code << 6 | len(body)) + body
    return struct.pack('<HI', code << 6 | 63, len(body)) + body

def shape(cid, size=2000):
    b = Bits()
    b.u(1, 4); b.u(0, 4)                    # one fill bit, no line bits
    b.u(0, 1); b.u(0, 1); b.u(0, 1); b.u(1, 1); b.u(0, 1); b.u(1, 1)  # fill1 + moveto
    b.u(1, 5); b.sb(0, 1); b.sb(0, 1); b.u(1, 1)
    for dx, dy in ((size, 0), (0, size), (-size, 0), (0, -size)):
        b.u(1, 1); b.u(1, 1); b.u(11, 4); b.u(1, 1); b.sb(dx, 13); b.sb(dy, 13)
    b.u(0, 6)
    return tag(2, struct.pack('<H', cid) + rect(0, size, 0, size) + b'\x01\x00\xff\x00\x00' + b'\x00' + b.bytes())

def place(depth, cid, clip=None):
    flags = 0x02 | (0x40 if clip else 0)
    body = bytes([flags]) + struct.pack('<HH', depth, cid) + (struct.pack('<H', clip) if clip else b'')
    return tag(26, body)

def sprite(cid, inner):
    return tag(39, struct.pack('<HH', cid, 1) + inner + tag(1) + tag(0))

def button(cid, child):
    rec = bytes([0x09]) + struct.pack('<HH', child, 1) + b'\x00' + b'\x00'
    return tag(34, struct.pack('<HBH', cid, 0, 0) + rec + b'\x00')

def device_text(cid):
    return tag(37, struct.pack('<H', cid) + rect(0, 4000, 0, 400) + bytes([0x80, 0x00]) + b'\x00' + b'hello\x00')

def movie(path, tags):
    body = rect(0, 4000, 0, 3000) + struct.pack('<HH', 10 << 8, 1) + tag(9, b'\x20\x40\x60') + tags + tag(1) + tag(0)
    open(path, 'wb').write(b'FWS' + bytes([8]) + struct.pack('<I', 8 + len(body)) + body)

# Each movie: a blue-grey background and, but for the first, a red 100x100 square placed
# in some way, at the stage's top left.
d = sys.argv[1]
movie(d + '/background.swf', b'')
movie(d + '/shape.swf', shape(1) + place(1, 1))
movie(d + '/mask-only.swf', shape(1) + place(1, 1, clip=5))
movie(d + '/sprite.swf', shape(1) + sprite(2, place(1, 1)) + place(1, 2))
movie(d + '/empty-sprite.swf', shape(1) + sprite(2, b'') + place(1, 2))
movie(d + '/button.swf', shape(1) + button(2, 1) + place(1, 2))
movie(d + '/button-sprite.swf', shape(1) + sprite(2, place(1, 1)) + button(3, 2) + place(1, 3))
movie(d + '/device-text.swf', device_text(1) + place(1, 1))
# A one-frame movie whose sprite blinks: the square on its first frame, gone on its second.
movie(d + '/blink.swf', shape(1) + tag(39, struct.pack('<HH', 2, 2) + place(1, 1) + tag(1) +
                                      tag(28, struct.pack('<H', 1)) + tag(1) + tag(0)) + place(1, 2))
PY
for case in "background warn" "shape draws" "mask-only warn" "sprite draws" "empty-sprite warn" \
  "button draws" "button-sprite draws" "device-text warn"; do
  read -r name verdict <<<"$case"
  m=$WORK/placed/$name.swf
  "$KVPACK" inspect "$m" >"$WORK/placed.txt" || fail "$name: inspect exit status"
  warned=draws && grep -q '^  warning: the built-in player shows nothing' "$WORK/placed.txt" && warned=warn
  check "$name: $warned, expected $verdict" [ "$warned" = "$verdict" ]
  check "$name: drawn" "$KVPACK" movie --movie "$m" --frame 1 --out "$WORK/placed/$name.png"
  want="srgb(32,64,96)" && [ "$verdict" = draws ] && want="srgb(255,0,0)"
  check "$name: the square's corner is $want" [ "$(px "$WORK/placed/$name.png" 20 20)" = "$want" ]
done
grep -q '^  not played   device-font text$' <("$KVPACK" inspect "$WORK/placed/device-text.swf") ||
  fail "device-font text is listed as not played"
# Frames past the main timeline's only one: the sprite goes on blinking.
"$KVPACK" movie --movie "$WORK/placed/blink.swf" --frames 1-3 --out "$WORK/blink"
expect "the blinking sprite, frames 1 to 3" \
  "$(for f in 1 2 3; do px "$WORK/blink/000$f.png" 20 20; echo; done | tr '\n' ' ')" \
  "srgb(255,0,0) srgb(32,64,96) srgb(255,0,0) "

# build: a video-stream movie is stored with a warning; a movie of pictures without.
printf 'MZ' >"$WORK/program.exe"
"$KVPACK" build --quiet --out "$WORK/Movies.scr" --program "$WORK/program.exe" \
  --flash "$WORK/testsrc-cws.swf" "$WORK/video.swf" 2>"$WORK/build.err"
check "build with a video movie succeeds" [ $? -eq 0 ]
check "the screensaver is written" [ -f "$WORK/Movies.scr" ]
check "build warns once, about the video movie: $(cat "$WORK/build.err")" \
  [ "$(cat "$WORK/build.err")" = "kvpack: warning: $WORK/video.swf: the built-in player shows nothing of it but its background colour: no frame places a shape, text, button, sprite or bitmap it draws (it holds video, which it does not play)" ]
"$KVPACK" build --quiet --out "$WORK/Pictures.scr" --program "$WORK/program.exe" \
  --flash "$WORK/testsrc.swf" "$WORK/sound.swf" 2>"$WORK/build.err"
check "no warning for movies of pictures: $(cat "$WORK/build.err")" [ ! -s "$WORK/build.err" ]
# inspect of the screensaver: each movie record's facts after the settings.
"$KVPACK" inspect "$WORK/Movies.scr" >"$WORK/saver.txt"
check "inspect lists both movies" [ "$(grep -c '^  index [01] (kvclip[01].swf), [0-9]* bytes$' "$WORK/saver.txt")" -eq 2 ]
grep -q '^    format       CWS (zlib), version 4$' "$WORK/saver.txt" || fail "saver: the CWS movie's format"
grep -q '^    not played   video$' "$WORK/saver.txt" || fail "saver: the video movie's not-played list"

# --trace: the scripts run frame by frame and trace() prints on standard output. The movie
# (version 8, written here action by action): frame 1 traces "one" and 1 + 2, frame 2
# "two", frame 3 "three"; runaway.swf loops forever in its second frame.
python3 - "$WORK/traces.swf" "$WORK/runaway.swf" <<'PY'
import struct, sys
def tag(code, body): return struct.pack('<H', code << 6 | 0x3F) + struct.pack('<I', len(body)) + body
def push_str(t): b = b'\x00' + t.encode() + b'\x00'; return b'\x96' + struct.pack('<H', len(b)) + b
def push_int(v): return b'\x96\x05\x00\x07' + struct.pack('<i', v)
def trace(t): return push_str(t) + b'\x26'
def do(*a): return tag(12, b''.join(a) + b'\x00')
show = struct.pack('<H', 1 << 6)
def movie(*tags):
    rect = bytes([0x50, 0x00, 0xC8, 0x00, 0x0C, 0x80])  # 10-bit fields, 0..400 twips
    body = rect + struct.pack('<HH', 0x0C00, sum(t == show for t in tags)) + b''.join(tags) + b'\x00\x00'
    return b'FWS\x08' + struct.pack('<I', 8 + len(body)) + body
open(sys.argv[1], 'wb').write(movie(do(trace('one'), push_int(1), push_int(2), b'\x47\x26'), show,
                                    do(trace('two')), show, do(trace('three')), show))
open(sys.argv[2], 'wb').write(movie(do(trace('before')), show, do(b'\x99\x02\x00\xfb\xff'), show,
                                    do(trace('after')), show))
PY
"$KVPACK" movie --movie "$WORK/traces.swf" --trace >"$WORK/trace.out" 2>"$WORK/trace.err"
check "--trace: exit status" [ $? -eq 0 ]
expect "--trace: the frames' traces in order" "$(cat "$WORK/trace.out")" "$(printf 'one\n3\ntwo\nthree')"
check "--trace: nothing on stderr: $(cat "$WORK/trace.err")" [ ! -s "$WORK/trace.err" ]
# --run N plays N frames, looping past the last.
expect "--trace --run 2" "$("$KVPACK" movie --movie "$WORK/traces.swf" --trace --run 2)" "$(printf 'one\n3\ntwo')"
expect "--trace --run 5" "$("$KVPACK" movie --movie "$WORK/traces.swf" --trace --run 5)" \
  "$(printf 'one\n3\ntwo\nthree\none\n3\ntwo')"
# A script that never ends is stopped with one warning; the frames after it still run.
"$KVPACK" movie --movie "$WORK/runaway.swf" --trace >"$WORK/runaway.out" 2>"$WORK/runaway.err"
check "runaway: exit status" [ $? -eq 0 ]
expect "runaway: the frames before and after" "$(cat "$WORK/runaway.out")" "$(printf 'before\nafter')"
check "runaway: one warning: $(cat "$WORK/runaway.err")" [ "$(wc -l <"$WORK/runaway.err")" -eq 1 ]
check "runaway: the warning says it was stopped" grep -q "too long" "$WORK/runaway.err"
expect_failure "--run without --trace" "--run belongs to --trace" movie --movie "$WORK/traces.swf" --run 2
expect_failure "--trace with --frame" "--frame does not go with it" \
  movie --movie "$WORK/traces.swf" --trace --frame 1
expect_failure "--trace with --out" "--out does not go with it" \
  movie --movie "$WORK/traces.swf" --trace --out "$WORK/out/x.png"
expect_failure "--run 0" "run" movie --movie "$WORK/traces.swf" --trace --run 0
expect_failure "--trace on a missing movie" "no such file" movie --movie "$WORK/none.swf" --trace

# inspect says whether a movie holds scripts, and what of them the player does not run.
scripts_line() { "$KVPACK" inspect "$1" | sed -n 's/^  scripts      //p'; }
expect "inspect: a movie without scripts" "$(scripts_line "$WORK/testsrc.swf")" "none"
expect "inspect: a scripted movie" "$(scripts_line "$WORK/traces.swf")" "3 action blocks, not run: nothing"
python3 - "$WORK/camera-script.swf" <<'PY'
import struct, sys
# version 8: new Camera() in the frame's actions (a class the player lacks), and a call of a
# frame's actions
def tag(code, body): return struct.pack('<H', code << 6 | 0x3F) + struct.pack('<I', len(body)) + body
def push_str(t): b = b'\x00' + t.encode() + b'\x00'; return b'\x96' + struct.pack('<H', len(b)) + b
actions = push_str('0') + push_str('Camera') + b'\x40\x17' + push_str('2') + b'\x9e\x00'
show = struct.pack('<H', 1 << 6)
rect = bytes([0x50, 0x00, 0xC8, 0x00, 0x0C, 0x80])
body = rect + struct.pack('<HH', 0x0C00, 1) + tag(12, actions) + show + b'\x00\x00'
open(sys.argv[1], 'wb').write(b'FWS\x08' + struct.pack('<I', 8 + len(body)) + body)
PY
expect "inspect: what the player does not run" "$(scripts_line "$WORK/camera-script.swf")" \
  "1 action block, not run: call of a frame's actions, Camera"

# The FreeHEP movies (vector shapes and glyph outlines in one frame), when made.
# A scripted Flash 8 movie (swf_tags.py's "looks": what is where is told there): what its
# scripts draw, attach, duplicate and write, and its drop shadow and multiply blend, at
# chosen pixels of frames 1 and 2.
python3 "$SWF_TAGS" --write looks "$WORK/looks.swf"
for f in 1 2; do
  check "looks frame $f" "$KVPACK" movie --movie "$WORK/looks.swf" --frame "$f" --out "$WORK/looks$f.png"
done
while read -r what x y want1 want2; do
  got1=$(px "$WORK/looks1.png" "$x" "$y") got2=$(px "$WORK/looks2.png" "$x" "$y")
  check "looks: $what at $x,$y: $got1 then $got2" [ "$got1 $got2" = "srgb($want1) srgb($want2)" ]
done <<'PIXELS'
drawing-api-fill 70 50 128,0,255 128,0,255
attached-clip 170 40 255,0,0 255,0,0
duplicated-clip 170 100 255,0,0 255,0,0
between-the-clips 170 70 255,255,255 255,255,255
blue-over-white 230 130 0,0,255 0,0,255
multiply-blue-on-green 255 155 0,0,0 0,0,0
green-square 280 180 0,255,0 0,255,0
shadow-right-of-the-square 312 200 0,0,0 0,0,0
shadow-below-the-square 290 213 0,0,0 0,0,0
past-the-shadow 330 200 255,255,255 255,255,255
first-glyph 32 245 255,255,255 0,0,0
between-the-glyphs 44 245 255,255,255 255,255,255
second-glyph 55 245 255,255,255 0,0,0
PIXELS
# The shadow's edge is blurred: grey between the shadow and the white past it.
edge=$(px "$WORK/looks2.png" 316 200)
check "looks: the shadow's edge is grey ($edge)" [ "$edge" != "srgb(0,0,0)" -a "$edge" != "srgb(255,255,255)" ]

if [ -n "${KV_MOVIE_FIXTURES:-}" ]; then
  M=$KV_MOVIE_FIXTURES
  facts "$M/shapes.swf" "CWS (zlib), version 8" 600x600 20 1 nothing
  facts "$M/shapes-zws.swf" "ZWS (LZMA), version 8" 600x600 20 1 nothing
  check "FreeHEP sheet" "$KVPACK" movie --movie "$M/shapes.swf" --sheet "$WORK/shapes-sheet.png"
  check "FreeHEP sheet: one 192x192 thumbnail" [ "$(size "$WORK/shapes-sheet.png")" = 200x214 ]
  # The same drawing from either compression, close to Java2D's picture of the scene.
  check "shapes.swf" "$KVPACK" movie --movie "$M/shapes.swf" --frame 1 --out "$WORK/shapes.png"
  check "shapes-zws.swf" "$KVPACK" movie --movie "$M/shapes-zws.swf" --frame 1 --out "$WORK/shapes-zws.png"
  check "CWS and ZWS draw alike" cmp -s "$WORK/shapes.png" "$WORK/shapes-zws.png"
  # Glyphs are hinted differently there: the pictures are set side by side blurred (a
  # blank page is 0.14 away).
  convert "$M/shapes.png" -background white -alpha remove -alpha off -blur 0x2 "$WORK/shapes-ref.png"
  convert "$WORK/shapes.png" -blur 0x2 "$WORK/shapes-blur.png"
  d=$(mae "$WORK/shapes-blur.png" "$WORK/shapes-ref.png") && check "shapes.swf near Java2D's (MAE $d)" below "$d" 0.06
else
  echo "KV_MOVIE_FIXTURES is not set: the FreeHEP movies are not checked"
fi

finish
