#!/usr/bin/env bash
# Reads the layers' sources once without precompiled headers, syntax only: no code is made and
# nothing is linked. Every build precompiles the Qt and standard headers (KELVOR_PCH, on by
# default), and there a source that uses a header it does not include still compiles; this
# shows such a source before a build with -DKELVOR_PCH=OFF fails on it. Run it after changing
# the includes or the list of precompiled headers; it takes about five minutes of CPU.
# (The program's own two files and the tools are always built without precompiled headers.)
#   bash scripts/check-without-pch.sh [BUILD-DIR]      (default build-nopch)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
dir=${1:-build-nopch}
jobs=$(nproc)

mkdir -p "$dir"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DKELVOR_TESTS=OFF -DKELVOR_TOOLS=OFF \
    -DKELVOR_PCH=OFF "-DCMAKE_CXX_COMPILER_LAUNCHER=$root/scripts/syntax-only.sh" \
    >"$dir/configure.log" 2>&1 || { cat "$dir/configure.log" >&2; exit 1; }
# Generated sources (moc, resources) are left out: nobody writes their includes.
objects=$(ninja -C "$dir" -t targets all | sed -n 's/^\([^:]*\.cpp\.o\): .*/\1/p' |
    grep -v -e '_autogen/' -e '/[.]rcc/' -e '/kelvor-console[.]dir/' || true)
[[ -n $objects ]] || { echo "check-without-pch.sh: $dir lists no objects" >&2; exit 1; }
# shellcheck disable=SC2086 # one object a word
ninja -C "$dir" -j"$jobs" $objects
echo "every layer source compiles without precompiled headers"
