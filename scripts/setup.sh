#!/usr/bin/env bash
# Installs everything KELVATRO needs to build and test on Debian 12.
# Run as root (or with sudo available). Safe to run again: only missing packages are installed.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config ccache patch
    juce-modules-source
    libgtest-dev libgmock-dev libbenchmark-dev
    libasound2-dev libjack-jackd2-dev liblo-dev
    libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev
    libxcomposite-dev libxext-dev libgl-dev libpng-dev libjpeg-dev zlib1g-dev
    xvfb xauth lilv-utils liblilv-dev lv2-dev jalv jackd2 alsa-utils python3 python3-liblo xdotool x11-utils
    ardour
    clang libclang-rt-14-dev
    libhwy-dev
    help2man librsvg2-bin dpkg-dev file desktop-file-utils lintian man-db
    cmark sox sndfile-programs
    zynaddsubfx-lv2 synthv1-lv2 yoshimi valgrind  # speed figures: the LV2 peers, callgrind
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
