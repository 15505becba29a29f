#!/usr/bin/env bash
# Installs KELVATRO for the current user, without root: the plug-ins into ~/.vst3 and ~/.lv2,
# kelvatro and kelvatro-render into ~/.local/bin, and the menu entry, icons, manual pages and
# documents under ~/.local/share. Builds first if needed (the build tools must be installed:
# scripts/setup.sh, as root, installs them). An earlier per-user install is removed first.
# scripts/uninstall-user.sh removes exactly what this installed, using the list of files and
# created folders kept in ~/.local/share/kelvatro/installed.
#   KELVATRO_BUILD_DIR  build folder (default build)
#   KELVATRO_JOBS       parallel compile jobs (default: number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${KELVATRO_BUILD_DIR:-build}
jobs=${KELVATRO_JOBS:-$(nproc)}
home=${HOME:?HOME is not set}
home=${home%/}
prefix="$home/.local"
record="$prefix/share/kelvatro/installed"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DKELVATRO_VST3_DIR="$home/.vst3" -DKELVATRO_LV2_DIR="$home/.lv2"
cmake --build "$build" --target kelvatro_installables -j "$jobs"

if [ -f "$record" ]; then
    echo "Removing the earlier per-user install first"
    bash scripts/uninstall-user.sh
fi

# Install once into a staging folder to learn which folders the real install will create, so
# that the uninstall removes those and no folder that was there before.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --strip >/dev/null
created=()
while IFS= read -r file; do
    dir=$(dirname "$file")
    while [ "$dir" != "$home" ] && [ "$dir" != / ] && [ ! -e "$dir" ]; do
        created+=("$dir")
        dir=$(dirname "$dir")
    done
done < <(cd "$stage" && find . ! -type d | sed 's/^\.//'; echo "$record")

cmake --install "$build" --strip

mkdir -p "$(dirname "$record")"
{
    echo "# Written by scripts/install-user.sh; read by scripts/uninstall-user.sh."
    awk '{ print "file " $0 }' "$build/install_manifest.txt"
    echo "file $record"
    # Deepest first, so that each folder is empty by the time it is removed.
    if [ ${#created[@]} -gt 0 ]; then
        printf 'dir %s\n' "${created[@]}" | sort -ru
    fi
} > "$record"

echo
echo "Installed for $(id -un): hosts find $home/.vst3/KELVATRO.vst3 and $home/.lv2/KELVATRO.lv2;"
echo "the programs are in $prefix/bin; the menu lists KELVATRO."
case ":$PATH:" in
    *":$prefix/bin:"*) ;;
    *) echo "Add $prefix/bin to your PATH to run kelvatro and kelvatro-render by name." ;;
esac
echo "Remove it with: bash scripts/uninstall-user.sh"
