#!/usr/bin/env bash
# Installs KELVATRO for the current user, without root: the plug-ins into ~/.vst3 and ~/.lv2,
# kelvatro and kelvatro-render into ~/.local/bin, and the menu entry, icons, manual pages and
# documents under ~/.local/share. Builds first if needed (the build tools must be installed:
# scripts/setup.sh, as root, installs them). An earlier per-user install is removed first.
# scripts/uninstall-user.sh removes exactly what this installed, using the list of files and
# created folders kept in ~/.local/share/kelvatro/installed.
# All or nothing: everything is installed into a staging folder (and stripped there) first, then
# every place it goes is checked (a real folder below HOME, no symbolic link on the way, no
# KELVATRO bundle that links elsewhere), and only then copied; a failed copy is rolled back.
# The build's own files are never written.
#   KELVATRO_BUILD_DIR  build folder (default build)
#   KELVATRO_JOBS       parallel compile jobs (default: number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/user-install-paths.sh

user_install_home
build=${KELVATRO_BUILD_DIR:-build}
jobs=${KELVATRO_JOBS:-$(nproc)}
prefix="$home/.local"
record="$prefix/share/kelvatro/installed"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DKELVATRO_VST3_DIR="$home/.vst3" -DKELVATRO_LV2_DIR="$home/.lv2"
cmake --build "$build" --target kelvatro_installables -j "$jobs"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --strip >/dev/null
mapfile -t files < <(cd "$stage$home" && find . ! -type d | sed 's|^\./||' | sort)
files+=(".local/share/kelvatro/installed")

# Every check before anything is written.
for file in "${files[@]}"; do
    path="$home/$file"
    user_install_file "$path" || user_install_fail "unexpected file in the install: $file"
    user_install_reached_directly "$path" \
        || user_install_fail "$path is reached through a symbolic link or a file on the way" \
            "(for instance a link ~/.lv2 to a missing or other folder): the install writes only into" \
            "real folders below HOME; nothing was written"
    if [ -d "$path" ] && [ ! -L "$path" ]; then
        user_install_fail "$path is a folder where the install puts a file; nothing was written"
    fi
done

if [ -f "$record" ]; then
    echo "Removing the earlier per-user install first"
    bash scripts/uninstall-user.sh
fi

# The folders the install creates, so that the uninstall removes those and no folder that was
# there before.
created=()
for file in "${files[@]}"; do
    dir=$(dirname -- "$home/$file")
    while [ "$dir" != "$home" ] && [ ! -e "$dir" ]; do
        created+=("$dir")
        dir=$(dirname -- "$dir")
    done
done
mapfile -t created < <(if [ ${#created[@]} -gt 0 ]; then printf '%s\n' "${created[@]}" | sort -ru; fi)

# Copies, each file replacing (not writing into) what was there; on failure, everything copied
# and every folder created so far goes again.
copied=()
roll_back() {
    local path
    for path in "${copied[@]}"; do rm -f -- "$path"; done
    for path in "${created[@]}"; do [ -d "$path" ] && rmdir --ignore-fail-on-non-empty -- "$path"; done
    user_install_fail "the install failed while copying; what it had copied is removed again"
}
for file in "${files[@]}"; do
    [ "$file" != ".local/share/kelvatro/installed" ] || continue
    path="$home/$file"
    mkdir -p -- "$(dirname -- "$path")" || roll_back
    copied+=("$path")
    cp -P --preserve=mode,timestamps --remove-destination -- "$stage$home/$file" "$path" || roll_back
done

mkdir -p -- "$(dirname -- "$record")" || roll_back
{
    echo "# Written by scripts/install-user.sh; read by scripts/uninstall-user.sh."
    for file in "${files[@]}"; do
        printf 'file %s/%s\n' "$home" "$file"
    done
    # Deepest first, so that each folder is empty by the time it is removed.
    if [ ${#created[@]} -gt 0 ]; then
        printf 'dir %s\n' "${created[@]}"
    fi
} > "$record.new" || roll_back
mv -f -- "$record.new" "$record" || roll_back

echo
echo "Installed for $(id -un): hosts find $home/.vst3/KELVATRO.vst3 and $home/.lv2/KELVATRO.lv2;"
echo "the programs are in $prefix/bin; the menu lists KELVATRO."
case ":$PATH:" in
    *":$prefix/bin:"*) ;;
    *) echo "Add $prefix/bin to your PATH to run kelvatro and kelvatro-render by name." ;;
esac
echo "Remove it with: bash scripts/uninstall-user.sh"
