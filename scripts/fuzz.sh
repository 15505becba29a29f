#!/usr/bin/env bash
# Builds the stored-sound fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in the sanitizer build folder and runs it for a
# bounded time. Exits non-zero when an input crashes it or breaks one of its checks.
#   KELVATRO_FUZZ_BUILD_DIR  build folder (default build-asan)
#   KELVATRO_FUZZ_SECONDS    fuzzing time in seconds (default 60)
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
# for this target too: the JUCE modules are compiled once for both.
cmake --preset asan -B "$build"
cmake --build "$build" --target kelvatro_state_fuzz -j "$jobs"

fuzzer="$build/tests/kelvatro_state_fuzz"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/artifacts"

# Undefined behaviour stops the run, except the reports named in the suppressions.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/tests/sanitizers/ubsan.supp"

# The corpus starts from valid inputs that the target writes itself at start-up.
status=0
KELVATRO_FUZZ_SEEDS="$work/corpus" "$fuzzer" "$work/corpus" \
    -dict=tests/fuzz/state.dict \
    -max_total_time="$seconds" -max_len=16384 -timeout=20 -rss_limit_mb=4096 \
    -artifact_prefix="$work/artifacts/" -print_final_stats=1 || status=$?

if [ "$status" -ne 0 ]; then
    # Keep what failed where CI and developers can find it.
    mkdir -p "$build/fuzz-artifacts"
    cp -r "$work/artifacts/." "$build/fuzz-artifacts/" 2>/dev/null || true
    echo "fuzz.sh: the stored-sound fuzz target failed (inputs in $build/fuzz-artifacts)" >&2
fi
exit "$status"
