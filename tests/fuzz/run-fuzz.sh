#!/usr/bin/env bash
# Runs every fuzz target of a built fuzz tree.
# usage: run-fuzz.sh BUILD-DIR SECONDS [short]
#   long (./run fuzz): each target for SECONDS, starting from its seeds and from what
#         earlier runs found; new inputs are kept in BUILD-DIR/corpus/TARGET and faults
#         (crash, leak, out of memory, time-out) in BUILD-DIR/findings/TARGET/.
#   short (./run test): each target over its seeds, then SECONDS of fuzzing; nothing is
#         kept but the faulty input (in BUILD-DIR/findings/TARGET/).
# Exits non-zero when any target finds a fault.
set -uo pipefail
BUILD=$1 SECONDS_EACH=$2 MODE=${3:-long}
HERE=$(cd "$(dirname "$0")" && pwd)
status=0
for exe in "$BUILD"/bin/*_fuzz; do
  name=$(basename "$exe" _fuzz)
  seeds=$HERE/corpus/$name
  findings=$BUILD/findings/$name
  mkdir -p "$findings"
  if [ "$MODE" = short ]; then
    work=$(mktemp -d)
  else
    work=$BUILD/corpus/$name
    mkdir -p "$work"
  fi
  args=(-max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1
        -artifact_prefix="$findings/")
  [ -f "$HERE/$name.dict" ] && args+=(-dict="$HERE/$name.dict")
  log=$BUILD/findings/$name.log
  printf '== fuzz %s (%ss)\n' "$name" "$SECONDS_EACH" >&2
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$exe" "${args[@]}" "$work" "$seeds" >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb|^#[0-9]+ +DONE' "$log" | tr '\n' ' ' >&2
    echo >&2
  else
    status=1
    echo "fuzz $name FAILED (log: $log, input in $findings/):" >&2
    grep -E 'ERROR:|SUMMARY:|fuzz check failed|Test unit written' "$log" | head -8 >&2
  fi
  [ "$MODE" = short ] && rm -rf "$work"
done
exit $status
