#!/usr/bin/env bash
# Runs the built KELVATRO.lv2 in jalv on a private JACK server with the dummy
# driver. jalv's console prints its control ports ("controls"): the start-up
# sound's values on a fresh start, a preset's values once the preset is chosen,
# a value set by hand. jalv's generic controls (GTK, on the caller's X display)
# show the one property, the factory sound: read from jalv's dump, with the
# start-up sound on a fresh start and with the saved state's sound when jalv
# opens a saved state. jalv also asks for the property (patch:Get), and the
# answer repeats it: every report must agree.
# Arguments: the KELVATRO.lv2 bundle and a saved state folder.
set -euo pipefail

bundle=$(realpath "$1")
state_dir=$(realpath "$2")
uri=urn:brumwick:kelvatro
parameter_count=$(grep -c "a lv2:Parameter" "$bundle/dsp.ttl")

work=$(mktemp -d)
jack_pid=
cleanup() {
    if [ -n "$jack_pid" ]; then kill "$jack_pid" 2>/dev/null || true; wait "$jack_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

LV2_PATH=$(dirname "$bundle")
export LV2_PATH
export JACK_DEFAULT_SERVER=kelvatro-test-$$
export JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jack_pid=$!
if ! jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 20 >/dev/null 2>&1; then
    cat "$work/jackd.log"
    echo "FAIL: the JACK server did not start"
    exit 1
fi

# Runs jalv until its dump holds a report of every parameter (a minute at most:
# a cold start on a loaded machine is slow), then a second longer so that a
# repeated report would show, and prints "id value" per report.
reports() {
    local dump=$work/dump.txt
    stdbuf -oL jalv.gtk3 -g -d "$@" "$uri" >"$dump" 2>&1 &
    local pid=$!
    for _ in $(seq 600); do
        [ "$(grep -c 'a patch:Set' "$dump")" -ge "$parameter_count" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    sleep 1
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [ "$(grep -c 'a patch:Set' "$dump")" -ge "$parameter_count" ] || tail -n 20 "$dump" >&2
    awk -v prefix="<$uri:" '
        /^## / { toUi = /Plugin => UI/ }
        toUi && /patch:property/ { id = $2; sub(prefix, "", id); sub(">", "", id) }
        toUi && /patch:value/ { v = $2; sub(/\^\^.*/, "", v); gsub(/"/, "", v); print id, v }
    ' "$dump"
}

failures=0
# Prints the values of the console's "controls" blocks as "block symbol value";
# jalv prints a block when it starts and when it applies a preset, too.
# Arguments: the console's commands.
console_controls() {
    printf '%s\n' "$@" | timeout 120 jalv "$uri" 2>"$work/console.err" |
        awk '{ sub(/^(> )+/, "") } $1 == "x" && $2 == "=" { block++ } $2 == "=" { print block - 1, $1, $3 }'
}

# Checks "block symbol value" lines for the listed "block symbol value" triples.
check_controls() {
    local name=$1 printed=$2
    shift 2
    while [ $# -gt 0 ]; do
        local block=$1 symbol=$2 expected=$3 value
        shift 3
        value=$(awk -v b="$block" -v s="$symbol" '$1 == b && $2 == s { print $3 }' <<<"$printed" | head -n1)
        if ! awk -v a="${value:-nan}" -v b="$expected" 'BEGIN { d = a - b; exit !(a != "nan" && d < 1e-6 && d > -1e-6) }'; then
            echo "FAIL ($name): block $block printed $symbol as '${value}', expected $expected"
            failures=$((failures + 1))
        fi
    done
    echo "$name: $(grep -c . <<<"$printed" || true) printed controls checked"
}

# Checks one run's reports: each parameter with one value, and the listed
# "id value" pairs.
check() {
    local name=$1 reported=$2
    shift 2
    local count distinct values
    count=$(grep -c . <<<"$reported" || true)
    distinct=$(cut -d' ' -f1 <<<"$reported" | sort -u | grep -c . || true)
    values=$(sort -u <<<"$reported" | grep -c . || true)
    if [ "$distinct" -ne "$parameter_count" ] || [ "$values" -ne "$parameter_count" ]; then
        echo "FAIL ($name): $count reports of $distinct parameters with $values values, expected $parameter_count each with one value"
        failures=$((failures + 1))
    fi
    while [ $# -gt 0 ]; do
        local id=$1 expected=$2 value
        shift 2
        value=$(awk -v id="$id" '$1 == id { print $2 }' <<<"$reported" | head -n1)
        if ! awk -v a="${value:-nan}" -v b="$expected" 'BEGIN { d = a - b; exit !(a != "nan" && d < 1e-6 && d > -1e-6) }'; then
            echo "FAIL ($name): $id reported as '${value}', expected $expected"
            failures=$((failures + 1))
        fi
    done
    echo "$name: $count reports checked"
}

# The start-up sound (not the parameters' own defaults: bloom 0.45, acid 0,
# bend 2); then preset 13, whose sound has bloom 0.08 and no acid and leaves
# the output level as it was; then bloom set by hand.
check_controls "console" "$(console_controls controls "preset $uri:preset13" controls "bloom = 0.5" controls)" \
    1 bloom 0.06 1 acid 1 1 bendRange 12 1 gain 0.65 \
    3 bloom 0.08 3 acid 0 3 bendRange 2 3 gain 0.65 \
    4 bloom 0.5 4 acid 0
# The start-up sound is factory sound 48 (not the declared 0); the saved state
# holds it too, edited.
check "fresh instance" "$(reports)" factory 48
check "saved state" "$(reports -l "$state_dir")" factory 48

[ "$failures" -eq 0 ]
