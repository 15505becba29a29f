#!/usr/bin/env bash
# The quick gate: builds the sound engine alone (no JUCE) with its tests and
# benchmarks, and runs its tests, the bit gate on every SIMD path included.
# Needs the build tools that scripts/setup.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${KELVATRO_CORE_BUILD_DIR:-build-core}
jobs=${KELVATRO_JOBS:-$(nproc)}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVATRO_ENGINE_ONLY=ON
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
