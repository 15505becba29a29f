#!/usr/bin/env bash
# Compares the speed of the engine at two revisions in one process (see
# ab_main.cpp for why): twelve held notes, the two revisions' voices taking
# turns on one core.
#
#   bench/ab/ab.sh A_REV [B_REV] [-- sound rounds path segments]
#
# B_REV defaults to the working tree as it is, uncommitted changes included.
# path: 0 scalar, 1 SSSE3, 2 SSE4, 3 AVX2 (the default), 4 AVX-512. With
# KELVATRO_AB_CORE set, the comparison runs pinned to that core (the builds
# use them all), for example: KELVATRO_AB_CORE=3 bench/ab/ab.sh HEAD~1
# Builds in build-ab/ (each commit's engine alone, in folders of its own, with
# ccache when installed).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

a_rev=${1:?usage: bench/ab/ab.sh A_REV [B_REV] [-- sound rounds path segments]}
shift
b_rev=
if [ $# -gt 0 ] && [ "$1" != "--" ]; then
    b_rev=$1
    shift
fi
[ $# -gt 0 ] && [ "$1" = "--" ] && shift

out=$root/build-ab
mkdir -p "$out"
launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# side NAME SOURCE_DIR BUILD_DIR: the engine of SOURCE_DIR as $out/NAME.so
side() {
    local name=$1 src=$2 build=$3
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVATRO_ENGINE_ONLY=ON "${launcher[@]}" > /dev/null
    cmake --build "$build" --target source/engine/all > /dev/null
    local includes=()
    while IFS= read -r dir; do includes+=(-I"$dir"); done < <(find "$src/source/engine" -type d)
    c++ -shared -fPIC -O3 -std=c++17 -fno-fast-math -ffp-contract=off -fvisibility=hidden "${includes[@]}" \
        "$root/bench/ab/ab_engine.cpp" -Wl,--start-group $(find "$build/source/engine" -name '*.a') -Wl,--end-group \
        -Wl,--exclude-libs,ALL -lhwy -o "$out/$name.so"
}

# revision NAME REV: REV's engine as $out/NAME.so. Each commit has a source
# and a build folder of its own: the archive's files all carry the commit's
# time, so a build folder shared between revisions could keep objects newer
# than another revision's sources and never rebuild them.
revision() {
    local commit
    commit=$(git rev-parse --verify "$2^{commit}")
    local src=$out/$commit-src
    if [ ! -d "$src" ]; then
        rm -rf "$src.part"
        mkdir -p "$src.part"
        git archive "$commit" | tar -x -C "$src.part"
        mv "$src.part" "$src"
    fi
    side "$1" "$src" "$out/$commit-build"
}

revision a "$a_rev"
if [ -n "$b_rev" ]; then
    revision b "$b_rev"
else
    side b "$root" "$out/tree-build"
fi
c++ -O2 -std=c++17 "$root/bench/ab/ab_main.cpp" -ldl -o "$out/kelvatro_ab"
echo "A: $a_rev   B: ${b_rev:-the working tree}"
pin=()
[ -n "${KELVATRO_AB_CORE:-}" ] && pin=(taskset -c "$KELVATRO_AB_CORE")
"${pin[@]}" "$out/kelvatro_ab" "$out/a.so" "$out/b.so" "$@"
