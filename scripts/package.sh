#!/usr/bin/env bash
# Builds the Debian package BUILD_DIR/kelvatro_<version>_<architecture>.deb: configures the build
# folder for /usr, builds what the package holds (an existing Release build is reused) and runs
# cpack. Install the package with: sudo apt-get install ./build/kelvatro_*.deb
#   KELVATRO_BUILD_DIR  build folder (default build)
#   KELVATRO_JOBS       parallel compile jobs (default: number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

build=${KELVATRO_BUILD_DIR:-build}
jobs=${KELVATRO_JOBS:-$(nproc)}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX=/usr -DKELVATRO_VST3_DIR=lib/vst3 -DKELVATRO_LV2_DIR=lib/lv2
cmake --build "$build" --target kelvatro_installables -j "$jobs"

rm -f "$build"/kelvatro_*.deb
(cd "$build" && cpack -G DEB)
