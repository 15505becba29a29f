#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in the sanitizer build folder and runs each for
# its share of a bounded time: the stored-sound readers (host state blob and
# sound files), the renderer's --state path and its MIDI reader. Exits non-zero
# when an input crashes a target or breaks one of its checks.
#   KELVATRO_FUZZ_BUILD_DIR  build folder (default build-asan)
#   KELVATRO_FUZZ_SECONDS    fuzzing time in seconds for all targets together (default 60)
#   KELVATRO_JOBS            parallel compile jobs (default: number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${KELVATRO_FUZZ_BUILD_DIR:-build-asan}
seconds=${KELVATRO_FUZZ_SECONDS:-60}
jobs=${KELVATRO_JOBS:-$(nproc)}

if ! command -v clang++ >/dev/null; then
    echo "fuzz.sh: clang++ is not installed (scripts/setup.sh installs it)" >&2
    exit 1
fi

# The AddressSanitizer build of the whole suite (scripts/sanitizers.sh) is made
# for these targets too: the JUCE modules are compiled once for all.
targets=(kelvatro_state_fuzz:state.dict kelvatro_render_state_fuzz:state.dict kelvatro_midi_fuzz:midi.dict)
cmake --preset asan -B "$build"
cmake --build "$build" -j "$jobs" --target "${targets[@]%%:*}"

share=$(( seconds / ${#targets[@]} ))
[ "$share" -ge 1 ] || share=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Undefined behaviour stops the run, except the reports named in the suppressions.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/tests/sanitizers/ubsan.supp"

status=0
for entry in "${targets[@]}"; do
    target=${entry%%:*}
    mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
    # The corpus starts from valid inputs that the target writes itself at start-up.
    target_status=0
    KELVATRO_FUZZ_SEEDS="$work/$target/corpus" "$build/tests/$target" "$work/$target/corpus" \
        -dict="tests/fuzz/${entry#*:}" \
        -max_total_time="$share" -max_len=16384 -timeout=20 -rss_limit_mb=4096 \
        -artifact_prefix="$work/$target/artifacts/" -print_final_stats=1 || target_status=$?

    if [ "$target_status" -ne 0 ]; then
        # Keep what failed where CI and developers can find it.
        mkdir -p "$build/fuzz-artifacts/$target"
        cp -r "$work/$target/artifacts/." "$build/fuzz-artifacts/$target/" 2>/dev/null || true
        echo "fuzz.sh: $target failed (inputs in $build/fuzz-artifacts/$target)" >&2
        status=$target_status
    fi
done
exit "$status"
