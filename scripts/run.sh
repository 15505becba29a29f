#!/usr/bin/env bash
# Sets up the machine, builds KELVATRO and runs it: the standalone program when a display is
# available, otherwise a render of the demo phrase with the start-up sound to a WAV file.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=${KELVATRO_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
# Only what is run or installed: the plug-ins, the standalone program and the renderer
# (scripts/test.sh builds the tests and benchmarks too).
cmake --build "$build" -j "${KELVATRO_JOBS:-$(nproc)}" \
    --target KELVATRO_VST3 KELVATRO_LV2 KELVATRO_Standalone kelvatro-render

artefacts="$build/KELVATRO_artefacts/Release"
echo "Plug-ins built: $artefacts/VST3/KELVATRO.vst3 and $artefacts/LV2/KELVATRO.lv2"

if [ -n "${DISPLAY:-}" ] && [ -x "$artefacts/Standalone/KELVATRO" ]; then
    exec "$artefacts/Standalone/KELVATRO"
fi

out="$PWD/kelvatro-demo.wav"
"$build/tools/kelvatro-render" -o "$out"
echo "No display: rendered the demo with the start-up sound to $out"
