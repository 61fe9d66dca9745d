#!/usr/bin/env bash
# How fast the studio fills its picture list under Wine, and whether its window answers
# meanwhile.
#   bench/studio-thumbnails.sh [BUILD]     (default build/win64; needs BUILD/bin/studio.exe
#                                            and kvprobe.exe)
# Two folders of 256 photographs of 6000x4000 (32 pictures made from the mate nature
# photographs: scaled up, mirrored, tinted and grained so that they compress like a
# camera's; each copied 8 times): one as they come from ImageMagick, one with the EXIF
# block a camera writes (the dates, and a 160x120 thumbnail with black bars above and
# below, as the 3:2 picture does not fill a 4:3 thumbnail). The photographs are made once
# and kept in BUILD/bench-photos.
# For each folder, the studio starts with it on its command line on a private display;
# measured from the start of the program:
#   - when its window shows, and when the status line says "256 pictures." (every
#     thumbnail in the list);
#   - when the program stops using the processor (every preview picture made too);
#   - the window's answer time: kvprobe list-items (messages sent to the list, answered
#     by the window's thread) over and over while the thumbnails are made, beside the same
#     once the program is idle. Each call includes kvprobe's own start under Wine.
# Run it alone on the machine (it uses the Wine test fixture, under /tmp/kv-wine.lock).
# KV_BENCH_PHOTOS_ONLY=1 makes the photographs and stops.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/win64}" && pwd)
bin=$build/bin
wine_env=$root/tests/wine/wine-env.sh
state=$build/bench-studio-wine
photos=$build/bench-photos
sources=/usr/share/backgrounds/mate/nature
magick=/usr/bin/convert
count=256 distinct=32

winpath() { printf 'Z:%s' "${1//\//\\}"; }
probe() { "$wine_env" run "$state" "$bin/kvprobe.exe" "$@" | tr -d '\r'; return "${PIPESTATUS[0]}"; }
now() { date +%s.%N; }
ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%d", (b - a) * 1000 }'; }
stats() {  # median and largest of the numbers on stdin
  sort -n | awk '{ v[NR] = $1 } END { if (!NR) { print "-"; exit }
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "median %d ms, largest %d ms (%d calls)", m, v[NR], NR }'
}

# --- the photographs ---------------------------------------------------------------------

# make_master N FILE: a 6000x4000 photograph from source N mod 12, varied by N.
make_master() {
  local n=$1 out=$2
  mapfile -t src < <(ls "$sources"/*.jpg | LC_ALL=C sort)
  local s=${src[$((n % ${#src[@]}))]} v=$((n / ${#src[@]}))
  local size=6000x4000 flop=() hue=$((100 + (n * 7) % 30 - 15))
  [ $((v % 2)) -eq 1 ] && flop=(-flop)
  nice "$magick" "$s" "${flop[@]}" -resize "${size}^" -gravity center -extent "$size" \
    -modulate "100,$((90 + v * 5)),$hue" -attenuate 0.6 +noise Gaussian \
    -sampling-factor 2x2 -quality 92 "$out"
}

# make_thumb IN OUT: a 160x120 thumbnail of the picture, black bars where its proportions
# differ, as cameras make them.
make_thumb() {
  nice "$magick" "$1" -thumbnail 160x120 -background black -gravity center -extent 160x120 \
    -sampling-factor 2x2 -quality 90 -strip "$2"
}

# with_exif IN THUMB OUT N: IN with a camera's EXIF block in front: DateTime and
# DateTimeOriginal (varied by N), and the thumbnail.
with_exif() {
  python3 - "$1" "$2" "$3" "$4" <<'PY'
import struct, sys
src, thumb_file, out, n = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
jpeg, thumb = open(src, 'rb').read(), open(thumb_file, 'rb').read()
date = b'2024:%02d:%02d %02d:%02d:00\0' % (1 + n % 12, 1 + n % 28, n % 24, n % 60)
# Little-endian TIFF: header, IFD0 (Orientation, DateTime, EXIF pointer), the EXIF IFD
# (DateTimeOriginal), IFD1 (Compression, the thumbnail's place and length), then data.
def ifd(entries, next_ifd):
    out = struct.pack('<H', len(entries))
    for tag, typ, cnt, val in entries:
        out += struct.pack('<HHI', tag, typ, cnt) + (struct.pack('<HH', val, 0) if typ == 3 else struct.pack('<I', val))
    return out + struct.pack('<I', next_ifd)
size = lambda k: 2 + 12 * k + 4
ifd0_at = 8
exif_at = ifd0_at + size(3)
ifd1_at = exif_at + size(1)
date0_at = ifd1_at + size(3)
date1_at = date0_at + 20
thumb_at = date1_at + 20
tiff = b'II*\0' + struct.pack('<I', ifd0_at)
tiff += ifd([(0x0112, 3, 1, 1), (0x0132, 2, 20, date0_at), (0x8769, 4, 1, exif_at)], ifd1_at)
tiff += ifd([(0x9003, 2, 20, date1_at)], 0)
tiff += ifd([(0x0103, 3, 1, 6), (0x0201, 4, 1, thumb_at), (0x0202, 4, 1, len(thumb))], 0)
tiff += date + date + thumb
body = b'Exif\0\0' + tiff
assert len(body) + 2 < 65536
# Cameras write the EXIF block first: it replaces what stood before the tables.
at = 2
while jpeg[at] == 0xFF and jpeg[at + 1] in (0xE0, 0xE1, 0xFE):
    at += 2 + (jpeg[at + 2] << 8 | jpeg[at + 3])
open(out, 'wb').write(b'\xff\xd8\xff\xe1' + struct.pack('>H', len(body) + 2) + body + jpeg[at:])
PY
}

make_sets() {
  [ -f "$photos/done" ] && return 0
  [ -x "$magick" ] || { echo "missing $magick (ImageMagick)"; return 1; }
  rm -rf "$photos" && mkdir -p "$photos/masters" "$photos/plain" "$photos/camera"
  echo "making $distinct photographs of 6000x4000 (once; kept in $photos)..."
  export -f make_master make_thumb; export magick sources
  seq 0 $((distinct - 1)) | xargs -P 2 -I{} bash -c 'make_master {} "'"$photos"'/masters/m{}.jpg" &&
    make_thumb "'"$photos"'/masters/m{}.jpg" "'"$photos"'/masters/t{}.jpg"' || return 1
  local i m
  for i in $(seq 0 $((count - 1))); do
    m=$photos/masters/m$((i % distinct))
    cp "$m.jpg" "$photos/plain/$(printf 'photo%03d.jpg' "$i")"
    with_exif "$m.jpg" "$photos/masters/t$((i % distinct)).jpg" "$photos/camera/$(printf 'IMG_%04d.jpg' "$i")" "$i" \
      || return 1
  done
  touch "$photos/done"
}

# --- one run ---------------------------------------------------------------------------

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null; }

# measure FOLDER: starts the studio with the folder and prints the timings.
measure() {
  local folder=$1 t0 found win list pid status latencies="" s e t_window t_thumbs="" t_idle="" idle=""
  t0=$(now)
  # wine-env.sh and the loader exec in turn: the process is the program's own.
  "$wine_env" run "$state" "$bin/studio.exe" "$(winpath "$folder")" >/dev/null 2>&1 &
  pid=$!
  found=$(probe wait-window --text 'Kestrelview Studio' --visible --timeout 60000) || { echo "no studio window"; kill "$pid"; return 1; }
  t_window=$(ms "$t0" "$(now)")
  win=$(cut -f1 <<<"$found")
  list=$(probe children "$win" | awk -F'\t' '$2 == "SysListView32" {print $1; exit}')
  local end=$((SECONDS + 120)) n
  while [ $SECONDS -lt $end ]; do
    s=$(now)
    n=$(probe list-items "$list" | wc -l)
    e=$(now)
    latencies+="$(ms "$s" "$e")"$'\n'
    status=$(probe children "$win" | awk -F'\t' '$3 ~ /^[0-9]+ pictures/ {print $3; exit}')
    if [ "$status" = "$count pictures." ] && [ "$n" -eq "$count" ]; then
      t_thumbs=$(ms "$t0" "$(now)")
      break
    fi
  done
  local wpid=$pid
  # Idle: no processor time used over half a second.
  local last cur
  last=$(cpu_ticks "$wpid")
  while [ $SECONDS -lt $end ]; do
    sleep 0.5
    cur=$(cpu_ticks "$wpid")
    [ -z "$cur" ] && break
    if [ "$cur" = "$last" ]; then t_idle=$(ms "$t0" "$(now)"); break; fi
    last=$cur
  done
  for _ in 1 2 3 4 5; do
    s=$(now); probe list-items "$list" >/dev/null; e=$(now)
    idle+="$(ms "$s" "$e")"$'\n'
  done
  echo "  window shown:                 $t_window ms"
  echo "  all $count thumbnails in:      ${t_thumbs:-not within 120 s}${t_thumbs:+ ms} (polled: kvprobe twice a round)"
  echo "  idle (preview pictures made): ${t_idle:-not within 120 s}${t_idle:+ ms} (the program's processor time still for 0.5 s)"
  echo "  answer while loading:         $(printf '%s' "$latencies" | stats)"
  echo "  answer when idle:             $(printf '%s' "$idle" | stats)"
  probe send-syscommand "$win" F060 >/dev/null
  probe wait-gone "$win" --timeout 20000 >/dev/null || kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

make_sets || { echo "could not make the photographs"; exit 1; }
[ "${KV_BENCH_PHOTOS_ONLY:-}" = 1 ] && exit 0
for need in "$bin/studio.exe" "$bin/kvprobe.exe"; do
  [ -f "$need" ] || { echo "missing $need"; exit 1; }
done
echo "plain:  $(du -sh "$photos/plain" | cut -f1), camera: $(du -sh "$photos/camera" | cut -f1)" \
  "($count files each, $distinct distinct pictures)"
exec 9>/tmp/kv-wine.lock
flock 9
trap '"$wine_env" stop "$state" >/dev/null 2>&1' EXIT
KV_SCREEN=1280x1024x24 "$wine_env" start "$state" >/dev/null || exit 1
echo "processors: $(nproc); threads making thumbnails: as many"
for set in plain camera; do
  echo "== $set: $count photographs of 6000x4000$([ $set = camera ] && echo ', with the camera'"'"'s EXIF thumbnail')"
  # A first start warms Wine and the file cache alike for both sets.
  measure "$photos/$set" >/dev/null 2>&1
  measure "$photos/$set"
done
