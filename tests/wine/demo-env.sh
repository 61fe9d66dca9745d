# What the demo's Wine scripts share: Wine on $DISPLAY when there is one, otherwise on a
# private Xvfb display, in a prefix under OUTDIR/wine-state. Sourced with $out set; sets
# WINE, PROBE and PRIVATE (1 on the private display) and stops that display on exit.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
state=$out/wine-state
WINE=/usr/lib/wine/wine64
PROBE=$here/../../build/win64/bin/kvprobe.exe
say() { printf '\033[1m== %s\033[0m\n' "$*" >&2; }
probe() { "$WINE" "$PROBE" "$@" 2>/dev/null | tr -d '\r'; return "${PIPESTATUS[0]}"; }

if [ -n "${DISPLAY:-}" ]; then
  mkdir -p "$state"
  export WINEPREFIX=$state/prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
  [ -d "$WINEPREFIX" ] || "$WINE" wineboot --init >/dev/null 2>&1
  PRIVATE=
else
  "$here/wine-env.sh" start "$state" >/dev/null || exit 1
  # shellcheck disable=SC1091
  . "$state/env"
  PRIVATE=1
fi
demo_cleanup() { [ -n "$PRIVATE" ] && "$here/wine-env.sh" stop "$state"; }
trap demo_cleanup EXIT
