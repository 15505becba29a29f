#!/usr/bin/env bash
# Runs the speed benchmarks in one go and prints their figures: the engine
# (twelve held notes of every factory sound with the per-sound summary, one
# voice, idle, the one-voice step path, effects, genome, legacy engine,
# patterns, wheels), then the processor's block loop (twelve notes of "Neural
# Acid" and "Psy Circuit", idle).
#   scripts/bench.sh [BUILD_DIR] [extra Google Benchmark arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
"$build/bench/kelvatro_engine_bench" "$@"
if [ -x "$build/bench/kelvatro_processor_bench" ]; then
    "$build/bench/kelvatro_processor_bench" "$@"
fi
