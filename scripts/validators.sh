#!/usr/bin/env bash
# Runs the two public plug-in validators on the built VST3: Steinberg's VST3
# validator with its extensive set, and pluginval at strictness 10 with its
# editor tests under Xvfb, for three fixed seeds (its state and automation
# tests use random values; these seeds caught a state-restore fault before).
# Any failure fails. The validators are development tools outside the project:
# when ../shared/validators is absent, this step is skipped.
set -euo pipefail
cd "$(dirname "$0")/.."

tools=$(cd .. && pwd)/shared/validators
build=${KELVATRO_BUILD_DIR:-build}
bundle=$(realpath -m "$build")/KELVATRO_artefacts/Release/VST3/KELVATRO.vst3
seeds=(2 3 4)

if [ ! -d "$tools" ]; then
    echo "validators: $tools is absent, skipping the plug-in validators"
    exit 0
fi
if [ ! -d "$bundle" ]; then
    echo "validators: no built VST3 at $bundle" >&2
    exit 1
fi

# pluginval keeps settings and logs in the user's folders: give it its own.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache
mkdir -p "$HOME"

fail() {
    echo "validators: $1 failed; its log:" >&2
    cat "$2" >&2
    exit 1
}

log=$scratch/vst3-validator.log
"$tools/vst3-validator" -e "$bundle" >"$log" 2>&1 || fail "vst3-validator -e" "$log"
echo "validators: vst3-validator -e: $(grep -m1 'Result:' "$log" || echo 'passed')"

for seed in "${seeds[@]}"; do
    log=$scratch/pluginval-$seed.log
    xvfb-run -a -s "-screen 0 1280x1024x24" "$tools/pluginval" --strictness-level 10 --random-seed "$seed" \
        --validate "$bundle" >"$log" 2>&1 || fail "pluginval (strictness 10, seed $seed)" "$log"
    tail -n 1 "$log" | grep -qx "SUCCESS" || fail "pluginval (strictness 10, seed $seed)" "$log"
    echo "validators: pluginval strictness 10, seed $seed: SUCCESS"
done
