# Sourced by scripts/install-user.sh and scripts/uninstall-user.sh: what a per-user install may
# touch. Both refuse a HOME they cannot handle safely, and both reach their files only through
# real folders below HOME (no symbolic link on the way), so that nothing outside HOME is written
# or removed whatever the folders or the record hold.

user_install_fail() {
    echo "$(basename "$0"): $*" >&2
    exit 1
}

# Sets home (HOME without a trailing slash) and real_home (HOME with links resolved), or fails:
# HOME must be an absolute folder, and free of the characters that CMake reads as list separators
# or, in the install scripts it generates, as quotes, escapes or variable references.
user_install_home() {
    home=${HOME:?HOME is not set}
    home=${home%/}
    case "$home" in
        /?*) ;;
        *) user_install_fail "HOME ($HOME) must be an absolute path to a folder other than /" ;;
    esac
    if [[ "$home" == *[\;\"\\\$\`]* || "$home" =~ [[:cntrl:]] ]]; then
        user_install_fail "HOME ($home) holds a character the install cannot handle safely" \
            "(; \" \\ \$ \` or a control character); nothing was written"
    fi
    [ -d "$home" ] || user_install_fail "HOME ($home) is not a folder"
    real_home=$(realpath -e -- "$home")
}

# True when the path (below HOME) is one of the files a per-user install writes.
user_install_file() {
    local rest=${1#"$home"/}
    [ "$rest" != "$1" ] || return 1
    case "/$rest/" in */../* | */./* | *//*) return 1 ;; esac
    case "$rest" in
        .vst3/KELVATRO.vst3/?* | .lv2/KELVATRO.lv2/?* | .local/bin/kelvatro | .local/bin/kelvatro-render \
            | .local/share/applications/kelvatro.desktop | .local/share/icons/hicolor/*/apps/kelvatro.* \
            | .local/share/man/man1/kelvatro.1.gz | .local/share/man/man1/kelvatro-render.1.gz \
            | .local/share/doc/kelvatro/?* | .local/share/kelvatro/installed) return 0 ;;
    esac
    return 1
}

# True when the path (below HOME) is a folder a per-user install may create.
user_install_folder() {
    local rest=${1#"$home"/}
    [ "$rest" != "$1" ] || return 1
    case "/$rest/" in */../* | */./* | *//*) return 1 ;; esac
    case "$rest" in
        .vst3 | .vst3/KELVATRO.vst3 | .vst3/KELVATRO.vst3/* | .lv2 | .lv2/KELVATRO.lv2 | .lv2/KELVATRO.lv2/* \
            | .local | .local/bin | .local/share | .local/share/applications | .local/share/icons \
            | .local/share/icons/hicolor | .local/share/icons/hicolor/* | .local/share/man \
            | .local/share/man/man1 | .local/share/doc | .local/share/doc/kelvatro | .local/share/doc/kelvatro/* \
            | .local/share/kelvatro) return 0 ;;
    esac
    return 1
}

# True when every folder from HOME down to the path's own folder is a real folder: none of them
# is a symbolic link, so the path names what it seems to name. Missing folders count as real.
user_install_reached_directly() {
    local dir
    dir=$(dirname -- "$1")
    while [ "$dir" != "$home" ]; do
        if [ "$dir" = / ] || [ "$dir" = . ] || [ -L "$dir" ] || { [ -e "$dir" ] && [ ! -d "$dir" ]; }; then
            return 1
        fi
        dir=$(dirname -- "$dir")
    done
}
