#!/usr/bin/env bash
# Builds liblzma (static, with its encoders and decoders) from Debian's source package
# xz-utils for one mingw target, once.
# usage: build-xz.sh TOOLCHAIN_FILE PREFIX
# PREFIX is shared with libjpeg (build-libjpeg.sh): this script adds lib/liblzma.a,
# include/lzma.h and include/lzma/ and, on a rebuild, removes only those. Its own stamp,
# PREFIX/.complete-lzma, marks a complete build, so an existing libjpeg prefix (whose stamp
# is .complete) gets just liblzma, and an interrupted build is redone from scratch.
# build-libjpeg.sh empties PREFIX when it rebuilds, stamp included: run it first.
set -euo pipefail
toolchain=$1
prefix=$2
deps=$(dirname "$prefix")
stamp="$prefix/.complete-lzma"
[ -f "$stamp" ] && exit 0

# The sources live apart from libjpeg's (deps/src), which its script replaces whole.
src="$deps/src-xz"
if ! ls -d "$src"/xz-utils-*/ >/dev/null 2>&1; then
  rm -rf "$src.tmp" && mkdir -p "$src.tmp"
  (cd "$src.tmp" && apt-get source -q xz-utils) >"$src.log" 2>&1 || { cat "$src.log"; exit 1; }
  rm -f "$src.tmp"/*.tar.* "$src.log"
  rm -rf "$src" && mv "$src.tmp" "$src"
fi
srcdir=$(ls -d "$src"/xz-utils-*/ | head -n 1)

work="$prefix.xz-build"
rm -rf "$work" "$prefix/lib/liblzma.a" "$prefix/include/lzma.h" "$prefix/include/lzma"
# Only the library target is built: no xz, xzdec, scripts, translations or documents.
cmake -S "$srcdir" -B "$work" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_SHARED_LIBS=OFF >"$work.log" 2>&1 || { cat "$work.log"; exit 1; }
cmake --build "$work" --target liblzma >>"$work.log" 2>&1 || { tail -n 50 "$work.log"; exit 1; }
mkdir -p "$prefix/lib" "$prefix/include"
cp "$work/liblzma.a" "$prefix/lib/"
cp -r "$srcdir/src/liblzma/api/lzma.h" "$srcdir/src/liblzma/api/lzma" "$prefix/include/"
rm -rf "$work" "$work.log"
touch "$stamp"
