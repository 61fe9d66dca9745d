#!/usr/bin/env bash
# Keeps the layers true: a file includes headers of its own layer or of the layers below
# it, never above; the portable libraries include no Windows header; and the framework
# links no program's rules.
#   bash tests/layers.sh [ROOT]
# Layers, from the bottom: common, graphics, {transitions, frames, package, movies,
# formats}, {showcase/core, deployer/core, authoring}, framework, then the programs and
# tools (showcase/, deployer/, studio/, tools/, tests/, bench/). The framework stands on the third
# layer: the rules of the screensaver and of the installer, and the making of a show, are
# not its to include.
set -uo pipefail
ROOT=$(cd "${1:-$(dirname "$0")/..}" && pwd)
cd "$ROOT" || exit 2

folders=(common graphics transitions frames package movies formats showcase deployer authoring framework studio tools tests bench)
existing=()
for f in "${folders[@]}"; do [ -d "$f" ] && existing+=("$f"); done

grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "${existing[@]}" |
  awk '
    function layer(path) {
      if (path ~ /^common\//) return 0
      if (path ~ /^graphics\//) return 1
      if (path ~ /^(transitions|frames|package|movies|formats)\//) return 2
      if (path ~ /^((showcase|deployer)\/core|authoring)\//) return 3
      if (path ~ /^framework\//) return 4
      if (path ~ /^(showcase|deployer|studio|tools|tests|bench)\//) return 5
      return -1
    }
    BEGIN {
      name[0] = "common"; name[1] = "graphics"; name[2] = "transitions/frames/package/movies/formats"
      name[3] = "showcase/core, deployer/core, authoring"; name[4] = "framework"; name[5] = "programs"
      windows = "^(windows|windowsx|winuser|wingdi|objbase|ole2|olectl|commctrl|commdlg|shellapi|shlobj|shlwapi|mmsystem)\\.h$"
      problems = 0
    }
    {
      # grep -n: FILE:LINE:TEXT
      file = $0; sub(/:.*/, "", file)
      rest = substr($0, length(file) + 2)
      line = rest; sub(/:.*/, "", line)
      text = substr(rest, length(line) + 2)
      if (!match(text, /[<"][^>"]+[>"]/)) next
      header = substr(text, RSTART + 1, RLENGTH - 2)
      own = layer(file)
      if (own < 0) next
      if (own <= 3 && tolower(header) ~ windows) {
        printf "%s:%s: includes <%s>, a Windows header, in a portable library\n", file, line, header
        problems++
        next
      }
      theirs = layer(header)
      if (theirs < 0) next
      if (theirs > own) {
        printf "%s:%s: includes %s (%s), above its own layer (%s)\n", file, line, header, name[theirs], name[own]
        problems++
      } else if (own == 4 && theirs == 3) {
        printf "%s:%s: includes %s: the framework stands below the programs'"'"' rules\n", file, line, header
        problems++
      }
    }
    END { exit problems > 0 }
  '
includes=$?

# The framework's own link line: no program's rules in it.
links=0
framework_links=$(sed -n '/target_link_libraries(kv_framework /,/)/p' CMakeLists.txt)
for core in kv_showcase_core kv_deployer_core kv_authoring; do
  if grep -qw "$core" <<<"$framework_links"; then
    echo "CMakeLists.txt: kv_framework links $core"
    links=1
  fi
done

if [ "$includes" -ne 0 ] || [ "$links" -ne 0 ]; then
  echo "layers: includes or links point upward (listed above)"
  exit 1
fi
echo "layers: every include and link points down"
