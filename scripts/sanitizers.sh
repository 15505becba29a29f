#!/usr/bin/env bash
# Builds the test suites with clang's sanitizers and runs them:
#   ThreadSanitizer over the processor suites and the two-thread stress test
#   (build-tsan), then AddressSanitizer with UndefinedBehaviorSanitizer over the
#   whole suite, the VST3 hosting test and the renderer's tests included
#   (build-asan, where scripts/fuzz.sh builds its target too).
# Any report fails the run, except those that lie wholly inside JUCE, which
# tests/sanitizers/ lists with the reason each is harmless.
#   KELVATRO_JOBS  parallel compile and test jobs (default: number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${KELVATRO_JOBS:-$(nproc)}
suppressions="$PWD/tests/sanitizers"

if ! command -v clang++ >/dev/null; then
    echo "sanitizers.sh: clang++ is not installed (scripts/setup.sh installs it)" >&2
    exit 1
fi

# Every program writes its reports to a file here as well as failing: a program
# that a test expects to fail (the renderer's error cases) cannot hide one.
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT

# Runs ctest (under a virtual display when there is none: the stress test and
# the editor suites open windows), then fails if any program left a report.
run_tests() {
    local status=0
    if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
        xvfb-run -a ctest --output-on-failure -j "$jobs" "$@" || status=$?
    else
        ctest --output-on-failure -j "$jobs" "$@" || status=$?
    fi
    if compgen -G "$reports/*" >/dev/null; then
        cat "$reports"/*
        echo "sanitizers.sh: the sanitizer reports above fail the run" >&2
        exit 1
    fi
    return "$status"
}

echo "== ThreadSanitizer: the processor suites and the stress test"
cmake --preset tsan >/dev/null
cmake --build build-tsan --target kelvatro_processor_tests kelvatro_stress_tests -j "$jobs"
TSAN_OPTIONS="log_path=$reports/tsan:suppressions=$suppressions/tsan.supp:second_deadlock_stack=1" \
    run_tests --test-dir build-tsan -L '^kelvatro_(processor|stress)_tests$'

echo "== AddressSanitizer and UndefinedBehaviorSanitizer: the whole suite"
cmake --preset asan >/dev/null
cmake --build build-asan --target kelvatro_tests -j "$jobs"
# The per-sound tables (fidelity of the math kernels, DC at the output) run the
# same code for every factory sound: two sounds between them reach every path
# (0 plain; 83 pattern, chords, acid, weirdness), the rest would take most of
# an hour unoptimised.
every_sound_but_0_and_83='/([1-9]|[1-7][0-9]|8[0-24-9]|9[0-9])$'
# The bit gate plays every factory sound at three rates on every SIMD path: it
# checks bits, which the optimised build does, and its code is the same the
# other suites run here (unoptimised it would take most of an hour).
# (Sanitized builds do not build the LV2 and Ardour host tests at all: those
# hosts cannot load sanitized plug-ins.)
ASAN_OPTIONS="log_path=$reports/asan" \
UBSAN_OPTIONS="log_path=$reports/ubsan:halt_on_error=1:print_stacktrace=1:suppressions=$suppressions/ubsan.supp" \
    run_tests --test-dir build-asan \
    -E "(KernelsKeepTheSound|CentredAndUnchangedAbove40Hz)$every_sound_but_0_and_83|BitGate\\."
