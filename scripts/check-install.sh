#!/usr/bin/env bash
# Checks that KELVATRO installs as Linux audio software should, on this machine (as root):
#  1. the Debian package, built from the Release build folder that scripts/test.sh made: its
#     file list, its computed dependencies, its desktop entry and lintian;
#  2. the package installed with apt-get: lv2ls lists the LV2 plug-in, kelvatro-render runs from
#     the PATH, man finds its page, JUCE's VST3 hosting finds and loads the VST3 plug-in in
#     /usr/lib/vst3; then apt-get remove leaves nothing behind;
#  3. the per-user install into a temporary HOME: the same checks, then the uninstall removes
#     exactly what was installed and nothing that was there before; then odd homes
#     (scripts/check-user-install.sh).
#   KELVATRO_BUILD_DIR  build folder (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
# (With pipefail, `producer | grep -q` can fail when grep stops reading early: greps below read all.)

build=${KELVATRO_BUILD_DIR:-build}
uri=urn:brumwick:kelvatro
arch_dir="$(uname -m)-linux"
scratch=$(mktemp -d)
package_installed=false

# The package and the per-user install configure the build folder's install locations: they are
# put back as they were at the end.
source scripts/install-locations.sh
remember_install_locations

cleanup() {
    if $package_installed; then
        DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq kelvatro >/dev/null || true
    fi
    restore_install_locations
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
    echo "check-install.sh: $*" >&2
    exit 1
}
step() {
    echo
    echo "== $*"
}

[ "$(id -u)" -eq 0 ] || fail "run it as root: it installs and removes the package"
if dpkg-query -W -f='${Status}' kelvatro 2>/dev/null | grep "ok installed" >/dev/null; then
    fail "the kelvatro package is installed already: remove it first (apt-get remove kelvatro)"
fi
host_test=$(find "$build/tests" -type f -name kelvatro_vst3_host_test -perm -u+x -print -quit)
[ -n "$host_test" ] || fail "the VST3 hosting test is not built in $build (run scripts/test.sh first)"

with_display() {
    if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a "$@"; fi
}

# The files an install holds: VST3 folder, LV2 folder, prefix.
installed_files() {
    local vst3=$1 lv2=$2 prefix=$3 f size
    echo "$vst3/KELVATRO.vst3/Contents/$arch_dir/KELVATRO.so"
    for f in manifest.ttl dsp.ttl ui.ttl libKELVATRO.so; do echo "$lv2/KELVATRO.lv2/$f"; done
    echo "$prefix/bin/kelvatro"
    echo "$prefix/bin/kelvatro-render"
    echo "$prefix/share/applications/kelvatro.desktop"
    echo "$prefix/share/icons/hicolor/scalable/apps/kelvatro.svg"
    for size in 16 22 24 32 48 64 128 256; do
        echo "$prefix/share/icons/hicolor/${size}x${size}/apps/kelvatro.png"
    done
    echo "$prefix/share/man/man1/kelvatro.1.gz"
    echo "$prefix/share/man/man1/kelvatro-render.1.gz"
    echo "$prefix/share/doc/kelvatro/manual.md"
    echo "$prefix/share/doc/kelvatro/manual.html"
    for f in docs/pictures/*.png; do echo "$prefix/share/doc/kelvatro/pictures/${f##*/}"; done
}

# Compares two sorted lists of paths, naming what is missing and what is extra.
same_files() {
    local what=$1 expected=$2 actual=$3
    if ! diff -u "$expected" "$actual" > "$scratch/diff"; then
        echo "$what: - missing, + unexpected" >&2
        grep '^[-+]/\|^[-+]\./' "$scratch/diff" >&2 || true
        fail "$what differs from what an install must hold"
    fi
}

# What hosts, the shell, man and the desktop find once installed. HOME and PATH come from the caller.
check_found() {
    local vst3=$1 lv2=$2 prefix=$3
    lv2ls | grep -x "$uri" >/dev/null || fail "lv2ls does not list $uri"
    lv2info "$uri" | grep "Bundle: *file://$lv2/KELVATRO.lv2/" >/dev/null || fail "lv2info does not find $uri in $lv2"
    echo "lv2ls lists $uri from $lv2/KELVATRO.lv2"

    [ "$(command -v kelvatro-render)" = "$prefix/bin/kelvatro-render" ] \
        || fail "the PATH finds kelvatro-render at '$(command -v kelvatro-render)', not in $prefix/bin"
    (cd "$scratch" && kelvatro-render --list-sounds) | grep "Neural Acid" >/dev/null \
        || fail "kelvatro-render --list-sounds does not list the factory sounds"
    echo "kelvatro-render --list-sounds runs from the PATH"

    local page
    page=$(man -w kelvatro-render) || fail "man does not find kelvatro-render"
    [ "$page" = "$prefix/share/man/man1/kelvatro-render.1.gz" ] || fail "man finds $page"
    man -w kelvatro >/dev/null || fail "man does not find kelvatro"
    echo "man -w kelvatro-render finds $page"

    local desktop="$prefix/share/applications/kelvatro.desktop"
    desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
    grep -qx "Exec=$prefix/bin/kelvatro" "$desktop" || fail "$desktop does not start $prefix/bin/kelvatro"
    echo "the desktop entry is valid and starts $prefix/bin/kelvatro"

    with_display "$host_test" "$vst3" --gtest_brief=1 || fail "the VST3 host test fails on $vst3"
    echo "JUCE's VST3 hosting finds and loads KELVATRO.vst3 in $vst3"
}

# Everything on the system that a package could leave behind.
system_files() {
    find /usr /etc /opt /var/lib/dpkg/info -xdev 2>/dev/null | sort
}

# --- 1. The package --------------------------------------------------------------------------

step "Building the Debian package from $build"
start=$SECONDS
KELVATRO_BUILD_DIR="$build" bash scripts/package.sh > "$scratch/package.log" 2>&1 \
    || { cat "$scratch/package.log"; fail "scripts/package.sh failed"; }
deb=$(ls "$build"/kelvatro_*.deb)
deb=$(realpath "$deb")
echo "$deb ($((SECONDS - start)) s)"

version=$(cached CMAKE_PROJECT_VERSION)
[ "$(dpkg-deb -f "$deb" Package)" = kelvatro ] || fail "the package is not named kelvatro"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "wrong architecture"
dpkg-deb -f "$deb" Depends | grep 'libc6 (>=' >/dev/null || fail "no dependencies computed from the binaries"
echo "kelvatro $version $(dpkg-deb -f "$deb" Architecture), depends on: $(dpkg-deb -f "$deb" Depends)"

step "dpkg-deb -c: the file list"
{
    installed_files ./usr/lib/vst3 ./usr/lib/lv2 ./usr
    echo ./usr/share/doc/kelvatro/copyright
    echo ./usr/share/doc/kelvatro/changelog.gz
} | sort > "$scratch/expected"
dpkg-deb -c "$deb" | awk '$6 !~ /\/$/ { print $6 }' | sort > "$scratch/listed"
same_files "the package's file list" "$scratch/expected" "$scratch/listed"
echo "$(wc -l < "$scratch/listed") files, as expected"

step "desktop-file-validate"
dpkg-deb -x "$deb" "$scratch/unpacked"
desktop-file-validate "$scratch/unpacked/usr/share/applications/kelvatro.desktop"
echo "the desktop entry is valid"

step "The renderer's manual page"
renderer="$scratch/unpacked/usr/bin/kelvatro-render"
LC_ALL=C MANWIDTH=200 man -l "$scratch/unpacked/usr/share/man/man1/kelvatro-render.1.gz" > "$scratch/page"
options=$(cd "$scratch" && "$renderer" --help | grep -o -- '--[a-z][a-z0-9-]*' | sort -u)
for option in $options; do
    grep -F -e "$option" "$scratch/page" >/dev/null || fail "the manual page lacks $option, which --help lists"
done
echo "it describes all $(echo "$options" | wc -l) options that --help lists"

step "lintian"
lintian --fail-on error,warning --display-level '>=info' "$deb" || fail "lintian reports errors or warnings"
echo "lintian: no errors, no warnings"

# --- 2. Installed with apt-get ---------------------------------------------------------------

step "apt-get install ./$(basename "$deb")"
export HOME="$scratch/package-home" # no per-user plug-ins in the way
mkdir -p "$HOME"
lv2ls | grep -x "$uri" >/dev/null && fail "lv2ls lists $uri before the install: remove the other copy first"
system_files > "$scratch/system-before"
package_installed=true
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
check_found /usr/lib/vst3 /usr/lib/lv2 /usr

step "apt-get remove kelvatro"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq kelvatro >/dev/null
package_installed=false
system_files > "$scratch/system-after"
if ! diff "$scratch/system-before" "$scratch/system-after" > "$scratch/left"; then
    cat "$scratch/left" >&2
    fail "apt-get remove kelvatro left the system different"
fi
lv2ls | grep -x "$uri" >/dev/null && fail "lv2ls still lists $uri"
echo "nothing left behind"

# --- 3. Per user -----------------------------------------------------------------------------

step "Per-user install into a temporary HOME"
home="$scratch/user-home"
# Someone else's plug-in and program, which neither install nor uninstall may touch.
mkdir -p "$home/.vst3/Other.vst3/Contents" "$home/.local/bin"
echo other > "$home/.vst3/Other.vst3/Contents/other.so"
echo other > "$home/.local/bin/other-tool"
(cd "$home" && find . | sort) > "$scratch/home-before"

HOME="$home" KELVATRO_BUILD_DIR="$build" bash scripts/install-user.sh > "$scratch/install-user.log" 2>&1 \
    || { cat "$scratch/install-user.log"; fail "scripts/install-user.sh failed"; }
{
    installed_files "$home/.vst3" "$home/.lv2" "$home/.local"
    echo "$home/.local/share/doc/kelvatro/LICENSE"
    echo "$home/.local/share/kelvatro/installed"
    echo "$home/.vst3/Other.vst3/Contents/other.so"
    echo "$home/.local/bin/other-tool"
} | sort > "$scratch/expected"
find "$home" ! -type d | sort > "$scratch/listed"
same_files "the per-user install" "$scratch/expected" "$scratch/listed"
echo "$(wc -l < "$scratch/listed") files, as expected"

HOME="$home" PATH="$home/.local/bin:$PATH" check_found "$home/.vst3" "$home/.lv2" "$home/.local"

step "Per-user uninstall"
HOME="$home" bash scripts/uninstall-user.sh
(cd "$home" && find . | sort) > "$scratch/home-after"
if ! diff "$scratch/home-before" "$scratch/home-after" >&2; then
    fail "the per-user uninstall did not restore HOME as it was"
fi
echo "HOME is as it was before the install"

step "Per-user install into odd homes"
KELVATRO_BUILD_DIR="$build" bash scripts/check-user-install.sh

echo
echo "install checks: all passed"
