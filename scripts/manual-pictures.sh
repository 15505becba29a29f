#!/usr/bin/env bash
# Draws the manual's pictures (docs/pictures/*.png) from the real window: builds
# kelvatro-manual-pictures and runs it, under a virtual display when there is no
# display. Fails when a picture cannot be made or the manual shows one that was
# not made.
#   KELVATRO_BUILD_DIR  build folder (default build)
#   KELVATRO_JOBS       parallel compile jobs (default 4)
#   KELVATRO_PICTURES_PROGRAM  a built kelvatro-manual-pictures to run instead of building one
#   usage: scripts/manual-pictures.sh [OUTPUT-FOLDER]   (default docs/pictures)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${KELVATRO_BUILD_DIR:-build}
out=${1:-docs/pictures}

program=${KELVATRO_PICTURES_PROGRAM:-}
if [ -z "$program" ]; then
    [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
    cmake --build "$build" --target kelvatro-manual-pictures -j "${KELVATRO_JOBS:-4}"
    program="$build/tools/kelvatro-manual-pictures"
fi
if [ -n "${DISPLAY:-}" ]; then
    "$program" "$out"
else
    xvfb-run -a -s "-screen 0 2600x1800x24" "$program" "$out"
fi

# Every picture the manual shows was just made, as a PNG.
status=0
for picture in $(grep -o '](pictures/[^)]*)' docs/manual.md | sed 's/^](pictures\///; s/)$//' | sort -u); do
    if [ ! -s "$out/$picture" ] || ! file "$out/$picture" | grep -q 'PNG image data'; then
        echo "manual-pictures: docs/manual.md shows pictures/$picture, which was not made" >&2
        status=1
    fi
done
exit $status
