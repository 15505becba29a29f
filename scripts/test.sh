#!/usr/bin/env bash
# Sets up the machine, builds KELVATRO (engine, plug-ins, tools, tests) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=${KELVATRO_BUILD_DIR:-build}
jobs=${KELVATRO_JOBS:-$(nproc)}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$jobs"

# Tests that open windows or load the plug-in need a display: use a virtual one when none is there.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a ctest --test-dir "$build" --output-on-failure -j "$jobs"
else
    ctest --test-dir "$build" --output-on-failure -j "$jobs"
fi
