#!/usr/bin/env bash
# Removes the per-user install made by scripts/install-user.sh: exactly the files it installed
# and the folders it created, as listed in ~/.local/share/kelvatro/installed. A folder that
# holds anything else by now is left in place, and so is every file that was not installed.
# Whatever the record says, only KELVATRO's own files and folders in ~/.vst3, ~/.lv2 and
# ~/.local are removed, and only when they are reached without a symbolic link on the way.
set -euo pipefail
source "$(dirname "$0")/user-install-paths.sh"

user_install_home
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
        "file "*)
            if ! user_install_file "$path" || ! user_install_reached_directly "$path"; then
                echo "uninstall-user.sh: skipping $path, not a file of this install" >&2
            elif [ -f "$path" ] || [ -L "$path" ]; then
                rm -f -- "$path"
                files=$((files + 1))
            fi ;;
        "dir "*)
            if ! user_install_folder "$path" || ! user_install_reached_directly "$path" || [ -L "$path" ]; then
                echo "uninstall-user.sh: skipping $path, not a folder of this install" >&2
            elif [ -d "$path" ]; then
                rmdir --ignore-fail-on-non-empty -- "$path"
            fi ;;
        *) echo "uninstall-user.sh: skipping \"$line\", not a file or folder of this install" >&2 ;;
    esac
done
echo "Removed KELVATRO's per-user install ($files files)."
