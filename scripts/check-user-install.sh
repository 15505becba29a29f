#!/usr/bin/env bash
# Checks the per-user install and uninstall against odd home folders, each a temporary HOME made
# here: a HOME with a space and glob characters (the menu entry quotes its command and validates),
# a HOME with ";" (refused, nothing written anywhere), a dangling ~/.lv2 link and a
# ~/.vst3/KELVATRO.vst3 that links to the build's own bundle (refused before anything is written,
# the build's files untouched), and a record that names files outside the install or reached
# through links (none of them removed). scripts/check-install.sh runs it; it needs no root.
#   KELVATRO_BUILD_DIR  build folder (default build)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${KELVATRO_BUILD_DIR:-build}
scratch=$(mktemp -d) # the homes and what lies outside them
notes=$(mktemp -d)   # logs and listings

# The installs configure the build folder's install locations: they are put back at the end.
source scripts/install-locations.sh
remember_install_locations
cleanup() {
    restore_install_locations
    rm -rf "$scratch" "$notes"
}
trap cleanup EXIT

fail() {
    echo "check-user-install.sh: $*" >&2
    exit 1
}
step() {
    echo
    echo "== $*"
}

# Everything below a folder, links and their targets included.
listing() {
    (cd "$1" && find . -printf '%p %y %l\n' | sort)
}

# The build step may run tools that keep a cache in the user's cache folder (rsvg-convert's GLib
# settings): kept out of the homes compared here.
install_as() {
    HOME="$1" XDG_CACHE_HOME="$notes/cache" KELVATRO_BUILD_DIR="$build" bash scripts/install-user.sh \
        > "$notes/log" 2>&1
}
uninstall_as() {
    HOME="$1" bash scripts/uninstall-user.sh > "$notes/log" 2>&1
}

# A refused install: it fails, says why, and HOME and the whole scratch folder stay as they were.
expect_refused() {
    local home=$1 reason=$2
    listing "$scratch" > "$notes/before"
    if install_as "$home"; then
        cat "$notes/log" >&2
        fail "the install into $home went ahead"
    fi
    grep -F -e "$reason" "$notes/log" >/dev/null || { cat "$notes/log" >&2; fail "the refusal does not say \"$reason\""; }
    listing "$scratch" | diff "$notes/before" - >&2 || fail "the refused install into $home changed files"
    echo "refused: $(grep -m1 -F -e "$reason" "$notes/log")"
}

step "HOME with a space and glob characters"
home="$scratch/my home [1] *?"
mkdir -p "$home"
listing "$home" > "$notes/home-before"
install_as "$home" || { cat "$notes/log" >&2; fail "the install into \"$home\" failed"; }
desktop="$home/.local/share/applications/kelvatro.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
grep -Fx "Exec=\"$home/.local/bin/kelvatro\"" "$desktop" >/dev/null \
    || fail "the menu entry's Exec line is not the quoted program: $(grep '^Exec=' "$desktop")"
grep -Fx "TryExec=$home/.local/bin/kelvatro" "$desktop" >/dev/null || fail "the TryExec line is not the program"
[ -x "$home/.local/bin/kelvatro" ] || fail "the program is not installed"
echo "the entry validates: $(grep '^Exec=' "$desktop")"
uninstall_as "$home" || { cat "$notes/log" >&2; fail "the uninstall failed"; }
listing "$home" | diff "$notes/home-before" - >&2 || fail "the uninstall did not restore HOME as it was"
echo "installed and removed again, HOME as it was"

step "HOME with a semicolon"
mkdir -p "$scratch/semi;colon"
expect_refused "$scratch/semi;colon" "cannot handle safely"

step "A dangling ~/.lv2 link"
home="$scratch/dangling"
mkdir -p "$home"
ln -s "$scratch/missing-lv2" "$home/.lv2"
expect_refused "$home" "symbolic link"

step "~/.vst3/KELVATRO.vst3 linking to the build's bundle"
bundle=$(realpath "$build/KELVATRO_artefacts/Release/VST3/KELVATRO.vst3")
binary=$(find "$bundle" -name KELVATRO.so -print -quit)
[ -f "$binary" ] || fail "no VST3 binary in $bundle"
sum=$(sha256sum < "$binary")
home="$scratch/linked"
mkdir -p "$home/.vst3"
ln -s "$bundle" "$home/.vst3/KELVATRO.vst3"
expect_refused "$home" "symbolic link"
[ "$(sha256sum < "$binary")" = "$sum" ] || fail "the build's binary $binary changed"
echo "the build's binary is unchanged"

step "An uninstall record naming files outside the install"
home="$scratch/record"
outside="$scratch/outside"
mkdir -p "$home" "$outside/KELVATRO.lv2"
echo victim > "$outside/victim"
echo victim > "$outside/KELVATRO.lv2/manifest.ttl"
install_as "$home" || { cat "$notes/log" >&2; fail "the install into $home failed"; }
ln -s "$outside" "$home/.local/share/doc/kelvatro/link"
# The plug-in's folder replaced by a link to a folder elsewhere holding a file of the same name.
rm -rf "$home/.lv2/KELVATRO.lv2"
ln -s "$outside/KELVATRO.lv2" "$home/.lv2/KELVATRO.lv2"
cat >> "$home/.local/share/kelvatro/installed" <<RECORD
file $outside/victim
file $home/.local/share/doc/kelvatro/link/victim
file $home/.local/share/doc/kelvatro/../../../../outside/victim
file $home/.vst3/KELVATRO.vst3/../../../outside/victim
file /$outside/victim
dir $outside
dir $home/.local/share/doc/kelvatro/link
RECORD
uninstall_as "$home" || { cat "$notes/log" >&2; fail "the uninstall failed"; }
[ -f "$outside/victim" ] || fail "the uninstall removed $outside/victim"
[ -f "$outside/KELVATRO.lv2/manifest.ttl" ] || fail "the uninstall removed a file through the linked plug-in folder"
[ ! -e "$home/.local/bin/kelvatro" ] || fail "the uninstall left the program"
echo "nothing outside the install removed; $(grep -c skipping "$notes/log") record lines skipped"

echo
echo "per-user install checks: all passed"
