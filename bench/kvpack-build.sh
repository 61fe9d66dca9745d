#!/usr/bin/env bash
# kvpack build of a folder of large camera photographs, beside ImageMagick.
#   bench/kvpack-build.sh [COUNT] [IM_COUNT]     (defaults 256 and 32)
# Makes COUNT photographs of 6000x4000 (camera-sized JPEGs at quality 92 with sensor-like
# grain, from the mate photographs; eight distinct pictures repeated, cached in
# build/bench/photos), then times `kvpack build` of all of them into a 1920x1080 show
# (wall time and peak memory), and ImageMagick's `convert -resize 1920x1080` of the first
# IM_COUNT of the same files on one thread in the same run (IM_COUNT=COUNT times them all).
# Goals: at most 12 s on two cores, at least 15 times ImageMagick's speed, under 600 MB.
# Needs build/native/bin/kvpack and ImageMagick.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=${1:-256}
im_count=${2:-32}
kvpack=$root/build/native/bin/kvpack
[ -x "$kvpack" ] || { echo "missing $kvpack"; exit 1; }
photos=$root/build/bench/photos
work=$(mktemp -d "${TMPDIR:-/tmp}/kvbuildbench.XXXXXX")
trap 'rm -rf "$work"' EXIT

bases=(Aqua Garden LadyBird TwoWings Storm Wood RainDrops YellowFlower)
mkdir -p "$photos"
for i in "${!bases[@]}"; do
  base=$photos/base$i.jpg
  [ -f "$base" ] || convert "/usr/share/backgrounds/mate/nature/${bases[$i]}.jpg" -resize '6000x4000!' \
    -attenuate 0.5 +noise Gaussian -quality 92 "$base"
done
for ((i = 0; i < count; i++)); do
  f=$(printf '%s/photo%03d.jpg' "$photos" "$i")
  [ -f "$f" ] || cp "$photos/base$((i % ${#bases[@]})).jpg" "$f"
done
mapfile -t files < <(ls "$photos"/photo*.jpg | sort | head -n "$count")
total_mb=$(du -cm "${files[@]}" | tail -1 | cut -f1)
printf 'MZ stand-in program\0' >"$work/program.exe"

# timed COMMAND...: prints "WALL_SECONDS PEAK_MB" of the command (the peak of the
# largest process it ran).
timed() {
  python3 - "$@" <<'PY'
import resource, subprocess, sys, time
t = time.monotonic()
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
wall = time.monotonic() - t
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
print(f"{wall:.2f} {peak:.0f}")
PY
}

sync
# Read the files once so that both tools start from the page cache.
cat "${files[@]}" >/dev/null
echo "photographs: ${#files[@]} of 6000x4000, $total_mb MB of JPEG; $(nproc) cores"
read -r kv_wall kv_peak < <(timed "$kvpack" build --quiet --out "$work/Show.scr" --program "$work/program.exe" \
  --pictures "${files[@]}" --design 1920x1080)
echo "kvpack build into 1920x1080: $kv_wall s wall, peak memory $kv_peak MB, $(du -m "$work/Show.scr" | cut -f1) MB written"

im_files=("${files[@]:0:$im_count}")
read -r im_wall im_peak < <(timed sh -c 'for f; do MAGICK_THREAD_LIMIT=1 convert "$f" -resize 1920x1080 "'"$work"'/im.jpg"; done' sh "${im_files[@]}")
im_each=$(awk -v w="$im_wall" -v n="${#im_files[@]}" 'BEGIN { printf "%.3f", w / n }')
im_all=$(awk -v e="$im_each" -v n="${#files[@]}" 'BEGIN { printf "%.1f", e * n }')
echo "ImageMagick convert -resize 1920x1080, one thread: $im_each s a photo over ${#im_files[@]} photos ($im_all s for ${#files[@]}$([ "${#im_files[@]}" -lt "${#files[@]}" ] && echo ', from that rate'))"
awk -v kv="$kv_wall" -v im="$im_all" -v peak="$kv_peak" -v n="${#files[@]}" 'BEGIN {
  printf "kvpack: %.1f times ImageMagick'\''s speed; %.1f ms a photo\n", im / kv, kv * 1000 / n
  printf "goals: wall <= 12 s: %s; >= 15 times: %s; peak < 600 MB: %s\n",
    (kv <= 12 ? "met" : "missed"), (im / kv >= 15 ? "met" : "missed"), (peak < 600 ? "met" : "missed") }'
