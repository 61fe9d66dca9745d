#!/usr/bin/env bash
# kvpack build turns photographs upright by their EXIF orientation and keeps their
# proportions. ImageMagick writes the orientations (it keeps the EXIF block of a camera
# photograph it starts from) and is the reference for how each should look upright.
. "$(dirname "$0")/lib.sh"

printf 'MZ stand-in program\0' >"$WORK/program.exe"
camera=$PHOTOS/Storm.jpg  # carries an EXIF block
[ -f "$camera" ] || { echo "the mate-backgrounds photographs are missing"; exit 1; }

# rmse A B: the root mean square difference of two pictures of one size, 0 to 1.
rmse() { compare -metric RMSE "$1" "$2" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p'; }
close() { awk -v d="$(rmse "$1" "$2")" 'BEGIN { exit !(d != "" && d < 0.06) }'; }
size() { identify -format '%wx%h' "$1"; }
extract() { rm -rf "$WORK/x" && "$KVPACK" extract "$1" "$WORK/x" >/dev/null; }

# Four coloured quarters and a white mark in the top-left one: every turn and mirror
# looks different. Stored 160x120, with each of the eight orientations.
convert -size 80x60 xc:red xc:lime +append \( -size 80x60 xc:blue xc:yellow +append \) -append \
  -fill white -draw 'rectangle 8,8 30,20' "$WORK/quarters.png"
orients=(TopLeft TopRight BottomRight BottomLeft LeftTop RightTop RightBottom LeftBottom)
pictures=()
for i in "${!orients[@]}"; do
  f=$WORK/o$((i + 1)).jpg
  convert "$camera" -resize '160x120!' "$WORK/quarters.png" -composite -orient "${orients[$i]}" -quality 95 "$f"
  convert "$f" -auto-orient "$WORK/upright$i.png"
  pictures+=("$f")
done
check "build with the eight orientations" "$KVPACK" build --out "$WORK/O.scr" --program "$WORK/program.exe" \
  --pictures "${pictures[@]}" --design 1024x768 --quiet
extract "$WORK/O.scr"
for i in "${!orients[@]}"; do
  got=$WORK/x/kvpic$i.jpg want=$WORK/upright$i.png
  [ "$(size "$got")" = "$(size "$want")" ] || fail "${orients[$i]}: $(size "$got"), upright is $(size "$want")"
  close "$got" "$want" || fail "${orients[$i]}: not upright (RMSE $(rmse "$got" "$want"))"
  tag=$(identify -format '%[EXIF:Orientation]' "$got" 2>/dev/null)
  if [ "$i" -eq 0 ]; then
    # Already upright and within the design: kept byte for byte, its top-left tag with it.
    check "top-left kept as it is" cmp -s "${pictures[0]}" "$got"
  else
    [ -z "$tag" ] || fail "${orients[$i]}: stored with the orientation tag $tag"
  fi
done

# Photographs as cameras store them: a phone's portrait shot lies on its side with
# orientation 6; a 3:2 shot. Both are fitted to the design with their proportions.
convert "$camera" -resize '1600x1200!' -orient RightTop -quality 90 "$WORK/phone.jpg"
convert "$camera" -resize '1500x1000!' -quality 90 "$WORK/camera32.jpg"
check "build a portrait and a 3:2 photo" "$KVPACK" build --out "$WORK/P.scr" --program "$WORK/program.exe" \
  --pictures "$WORK/phone.jpg" "$WORK/camera32.jpg" --design 1024x768 --quiet
extract "$WORK/P.scr"
check "portrait stored upright at 576x768" test "$(size "$WORK/x/kvpic0.jpg")" = 576x768
convert "$WORK/phone.jpg" -auto-orient -resize '576x768!' "$WORK/phone-upright.png"
check "portrait looks like the photo turned upright" close "$WORK/x/kvpic0.jpg" "$WORK/phone-upright.png"
check "3:2 photo stored at 1024x683" test "$(size "$WORK/x/kvpic1.jpg")" = 1024x683

# --no-resize stores the turned photo as it is and says it will show turned.
"$KVPACK" build --out "$WORK/N.scr" --program "$WORK/program.exe" --pictures "$WORK/phone.jpg" "$camera" \
  --no-resize --quiet >"$WORK/stdout" 2>"$WORK/stderr"
check "--no-resize succeeds" test $? -eq 0
check "--no-resize warns about the turned photo" grep -q 'phone.jpg: its EXIF orientation (6) is not top-left.*show turned' "$WORK/stderr"
check "--no-resize warns once" test "$(wc -l <"$WORK/stderr")" -eq 1
check "--quiet prints no summary" test ! -s "$WORK/stdout"
extract "$WORK/N.scr"
check "--no-resize keeps the photo byte for byte" cmp -s "$WORK/phone.jpg" "$WORK/x/kvpic0.jpg"
finish
