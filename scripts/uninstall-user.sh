#!/usr/bin/env bash
# Removes the per-user install made by scripts/install-user.sh: exactly the files it installed
# and the folders it created, as listed in ~/.local/share/kelvatro/installed. A folder that
# holds anything else by now is left in place, and so is every file that was not installed.
set -euo pipefail

home=${HOME:?HOME is not set}
home=${home%/}
record="$home/.local/share/kelvatro/installed"

if [ ! -f "$record" ]; then
    echo "uninstall-user.sh: KELVATRO is not installed for this user ($record is missing)" >&2
    exit 1
fi

# The record is read whole before anything is removed, since it lists itself.
mapfile -t lines < "$record"
files=0
for line in "${lines[@]}"; do
    path=${line#* }
    case "$line" in
        "#"* | "") continue ;;
        *"/../"*) echo "uninstall-user.sh: skipping $path" >&2 ;;
        "file $home/"*)
            if [ -f "$path" ] || [ -L "$path" ]; then
                rm -f -- "$path"
                files=$((files + 1))
            fi ;;
        "dir $home/"*)
            if [ -d "$path" ]; then
                rmdir --ignore-fail-on-non-empty -- "$path"
            fi ;;
        *) echo "uninstall-user.sh: skipping \"$line\", not a file or folder in $home" >&2 ;;
    esac
done
echo "Removed KELVATRO's per-user install ($files files)."
