#!/usr/bin/env bash
# Re-renders the golden audio files in tests/golden after a deliberate change of
# the sound. Usage: scripts/refresh-golden.sh [BUILD_DIR]   (default: build)
# Builds kelvatro-render in BUILD_DIR, renders every case of tests/golden/cases.txt
# with the same arguments as the golden test, and lists what changed. Commit the
# new files together with the change that explains them.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-${KELVATRO_BUILD_DIR:-build}}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" --target kelvatro-render -j "${KELVATRO_JOBS:-$(nproc)}"
renderer="$(cd "$build" && pwd)/tools/kelvatro-render"

# Keep in step with commonArguments in tests/render_golden_test.cpp.
common=(--midi phrase.mid --tail 0.2 --rate 48000 --block 256 --bits 16 --mono --quiet)

cd tests/golden
while IFS= read -r line; do
    case "$line" in ''|'#'*) continue ;; esac
    name=$(echo "${line%%|*}" | xargs)
    eval "args=(${line#*|})"
    "$renderer" "${common[@]}" "${args[@]}" -o "$name.wav"
    echo "rendered tests/golden/$name.wav"
done < cases.txt

git status --short -- . || true
