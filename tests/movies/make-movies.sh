#!/usr/bin/env bash
# Writes movies made by other programs, and how those programs see them, for the movie
# engine's tests: OUTDIR/movies.txt lists them, one line a movie:
#   name signature version width height rate frames references reference-pattern
# (stage in pixels, rate in frames per second, frames = ShowFrame tags, references = the
# number of reference pictures, named by the printf pattern with the frame number from 1).
# usage: make-movies.sh OUTDIR
# Idempotent: OUTDIR/.complete holds a checksum of this script and its helpers; while it
# matches, nothing is redone. Otherwise everything is made in OUTDIR.tmp and moved in
# whole. Takes a few seconds; needs ffmpeg, a JDK (the source launcher) and FreeHEP (see
# PACKAGES in ./run).
#
# ffmpeg, Motion-JPEG movies (FWS, version 4, no SetBackgroundColor). Each frame is
# DefineBitsJPEG2 with character id 0 (its data starts with the extra FFD8 FFD9 pair
# before the real SOI), PlaceObject of shape 1 at depth 1, ShowFrame, then RemoveObject
# and FreeCharacter 0 before the next picture is defined under the same id 0. Shape 1 is
# one DefineShape before the first picture, a rectangle with a clipped bitmap fill of
# id 0: it must draw whichever picture holds id 0 when the frame is drawn. The header
# declares 0 frames. The pictures are baseline JPEG, 4:4:4 unless said otherwise.
#   testsrc.swf  320x240, 10 fps, 20 frames: ffmpeg's test pattern (colour bars, a
#                gradient, a moving square, a frame counter).
#   red.swf      320x240, 10 fps, 30 frames, solid red (ffmpeg decodes 254,0,0).
#   blue.swf     320x240, 10 fps, 30 frames, solid blue (0,0,254).
#   hd.swf       1920x1080, 10 fps, 10 frames, ffmpeg's second test pattern, 4:2:0: the
#                benchmark's movie.
# Reference frames: ffmpeg decodes each movie itself (it reads the SWF's pictures), into
# NAME-0001.png ... one a ShowFrame; the script checks that the counts agree. Against
# libjpeg's decoding of the same pictures these differ by at most 3 per channel for the
# 4:4:4 movies; for hd.swf ffmpeg upsamples the chroma differently, so near sharp colour
# edges they differ by up to ~60 (mean 0.3): compare flat areas there.
#
# FreeHEP's graphics test scenes through its SWF driver (CWS, version 8, stage 600x600,
# 20 fps, 1 frame, no SetBackgroundColor). FileAttributes, then DefineShape4 and
# PlaceObject2 pairs: each shape placed once at its own depth from 2 up, with a matrix and
# a ratio of 0; every shape's style arrays hold one fill and one line style (round caps
# and joins); the first shape is the scene's background rectangle. Last, a page-sized
# shape goes to depth 1 as a mask (PlaceObject2 with a clip depth) over every depth above
# it. NAME.png is the same scene drawn by Java2D through FreeHEP's image driver, 600x600
# RGBA, opaque: the reference raster.
#   shapes.swf      46 places: lines, rectangles, rounded rectangles, arcs, ellipses,
#                   polygons, outlined and filled, thin and thick, and lines of text
#                   (glyphs as filled outlines: no font or text tags).
#   colors.swf      21 places: overlapping half-transparent discs (fill alpha 0x80) on
#                   white and on black.
#   linestyles.swf  12 places: dashed and dotted strokes, and thick strokes with each cap
#                   and join (the line styles all say round, so the rest is in the edges).
#   paint.swf       13 places: solid (4), linear gradient (5) and repeating bitmap fills
#                   (4, DefineBitsLossless2 textures).
#   transforms.swf  12 places: the same hourglass rotated, sheared and scaled.
#   fonts.swf       528 places: the installed fonts' glyphs as filled outlines.
#   clip.swf        92 places on grey: shapes clipped by rectangles and ellipses; besides
#                   the page mask, 12 masks that each clip the one depth above them.
#   shapes-zws.swf  shapes.swf rewritten as "ZWS" (LZMA) by swf_tags.py --zws; its
#                   reference is shapes.png.
# Our own writer's scripted movies (swf_tags.py --write NAME), for the show's tests; not
# in movies.txt (no other program drew them):
#   scripted.swf  640x480, 12 fps, 150 frames: an orange square (a sprite named box) that
#                 every frame's script moves 8 pixels right, back to 0 past 600.
#   runaway.swf   640x480, 12 fps, 1 frame: a green stage, and a frame script that never
#                 ends.
#   bluestage.swf 640x480, 12 fps, 24 frames: a blue stage.
#   player.swf    640x480, 12 fps, 36 frames on black: a player movie that, once its
#                 variable start is "1", loads kvclip0.swf of its folder into a clip.
# swf_tags.py MOVIE lists any movie's tags and the shapes' styles.
# FreeHEP's TestTransparency, TestImages and TestLabels fail with this JDK ("Bogus input
# colorspace" writing a JPEG of an image with alpha) and are not used.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: make-movies.sh OUTDIR" >&2; exit 2; }
out=$1
here=$(cd "$(dirname "$0")" && pwd)

key=$(cat "$here/make-movies.sh" "$here/FreehepMovies.java" "$here/swf_tags.py" | sha256sum | cut -d' ' -f1)
if [ "$(cat "$out/.complete" 2>/dev/null)" = "$key" ]; then
  exit 0
fi

tmp=$out.tmp
rm -rf "$tmp" && mkdir -p "$tmp"
manifest=$tmp/movies.txt

# ffmpeg's decoding of a movie it wrote: one picture a frame. Bicubic chroma with full
# input and output chroma keeps its 4:2:0 decoding closest to libjpeg's.
decode() {
  ffmpeg -nostdin -loglevel error -i "$tmp/$1.swf" \
    -sws_flags bicubic+full_chroma_int+full_chroma_inp+accurate_rnd "$tmp/$1-%04d.png"
}
ffmpeg_movie() {  # NAME LAVFI-SOURCE SECONDS [ffmpeg output options...]
  local name=$1 source=$2 seconds=$3
  shift 3
  ffmpeg -nostdin -loglevel error -f lavfi -i "$source" -t "$seconds" -c:v mjpeg "$@" \
    -f swf "$tmp/$name.swf"
  decode "$name"
  local decoded shown
  decoded=$(find "$tmp" -name "$name-[0-9]*.png" | wc -l)
  read -r -a summary < <(python3 "$here/swf_tags.py" --summary "$tmp/$name.swf")
  shown=${summary[6]}
  if [ "$decoded" -ne "$shown" ]; then
    echo "make-movies.sh: ffmpeg decoded $decoded frames of $name.swf, which shows $shown" >&2
    exit 1
  fi
  echo "${summary[*]} $decoded $name-%04d.png" >>"$manifest"
}
ffmpeg_movie testsrc testsrc=size=320x240:rate=10 2
ffmpeg_movie red color=c=red:size=320x240:rate=10 3
ffmpeg_movie blue color=c=blue:size=320x240:rate=10 3
ffmpeg_movie hd testsrc2=size=1920x1080:rate=10 1 -pix_fmt yuvj420p

scenes=(Shapes Colors LineStyles Paint Transforms Fonts Clip)
jars=(graphicsio-swf graphicsio-tests graphicsio graphics2d graphicsbase io)
classpath=$(printf '/usr/share/java/freehep-%s.jar:' "${jars[@]}")
java -XX:TieredStopAtLevel=1 -Djava.awt.headless=true -cp "${classpath%:}" \
  "$here/FreehepMovies.java" "$tmp" "${scenes[@]}"
python3 "$here/swf_tags.py" --zws "$tmp/shapes.swf" "$tmp/shapes-zws.swf"
for scene in "${scenes[@],,}" shapes-zws; do
  echo "$(python3 "$here/swf_tags.py" --summary "$tmp/$scene.swf") 1 ${scene%-zws}.png" >>"$manifest"
done

for name in scripted runaway bluestage player; do
  python3 "$here/swf_tags.py" --write "$name" "$tmp/$name.swf"
done

echo "$key" >"$tmp/.complete"
rm -rf "$out" && mv "$tmp" "$out"
