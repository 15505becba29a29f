#!/usr/bin/env bash
# Runs the built standalone program as a user types it, without a display and
# without any audio server: --help and --version print and exit 0 at once (no
# window, no audio device), and arguments it cannot use are refused with a
# message and an exit status, never a crash.
# Argument: the standalone program.
set -uo pipefail
program=$1
failures=0
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

# expect STATUS PATTERN ARGUMENTS...: the exit status, and a line of the output matching PATTERN.
expect() {
    local status=$1 pattern=$2 out code
    shift 2
    out=$(env -u WAYLAND_DISPLAY DISPLAY="${display:-}" HOME="$home" JACK_DEFAULT_SERVER=kelvatro-none-$$ timeout 10 "$program" "$@" 2>&1)
    code=$?
    if [ "$code" -ne "$status" ] || ! grep -qE -- "$pattern" <<<"$out"; then
        echo "FAIL: kelvatro $*: exit $code (expected $status), output:"
        sed 's/^/    /' <<<"$out"
        failures=$((failures + 1))
    else
        echo "ok: kelvatro $* -> $code"
    fi
}

expect 0 '^  -j, --jack-name NAME' --help
expect 0 '^Usage: ' -h
expect 0 '^kelvatro [0-9]+\.[0-9]+\.[0-9]+$' --version
expect 0 '^kelvatro [0-9]' -V
expect 2 "unknown option '--fullscreen'" --fullscreen
expect 2 'needs a name' --jack-name
expect 1 "cannot open 'no such sound.kelvatro'" "no such sound.kelvatro"
expect 1 "cannot open the display \(DISPLAY is not set\)"
display=:kelvatro-none expect 1 "cannot open the display ':kelvatro-none'"
[ -z "$(ls -A "$home")" ] || { echo "FAIL: the program wrote to the home folder: $(ls -A "$home")"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ]
