# What the Ardour session checks share; sourced by them.

# ardour_scratch FORMAT VST3_BUNDLE LV2_BUNDLE WHAT: a scratch folder ($scratch,
# removed on exit) for Ardour's configuration, caches and the session; the
# plug-in folders on the hosts' search paths; for the VST3, Ardour's plug-in
# cache, which is all a headless session reads. Defines fail MESSAGE, which
# prints the logs in $scratch and exits.
ardour_scratch() {
    format=$1
    local vst3_bundle lv2_bundle module
    vst3_bundle=$(cd "$2" && pwd)
    lv2_bundle=$(cd "$3" && pwd)
    what="$format, $4"
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelvatro-daw.XXXXXX")
    trap 'rm -rf "$scratch"' EXIT
    export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache XDG_DATA_HOME=$scratch/data
    mkdir -p "$HOME"
    export VST3_PATH=$(dirname "$vst3_bundle") LV2_PATH=$(dirname "$lv2_bundle"):/usr/lib/lv2
    # The cache counts as stale unless it is newer than the module, by the second.
    if [ "$format" = VST3 ]; then
        module=$(ls "$vst3_bundle"/Contents/*/*.so)
        [ $(( $(date +%s) - $(stat -c %Y "$module") )) -ge 2 ] || sleep 2
        LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$vst3_bundle" \
            >"$scratch/scan.log" 2>&1 || fail "the VST3 scan failed"
    fi
}

fail() {
    echo "FAILED ($what): $*" >&2
    for log in "$scratch"/*.log; do
        [ -f "$log" ] && { echo "--- $(basename "$log")" >&2; grep -v '^VALUE' "$log" >&2 || true; }
    done
    exit 1
}

# close_to A B: A is a number within 0.0005 of B.
close_to() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; exit !(a != "" && d < 0.0005 && d > -0.0005) }'; }

# JUCE's own base64 ("<size>.<chars>"): 6 bits per character, least significant first.
juce_base64_decode() {
    local text=${1#*.} alphabet=".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    local -A value
    local acc=0 bits=0 i byte out=""
    for ((i = 0; i < ${#alphabet}; i++)); do value[${alphabet:i:1}]=$i; done
    for ((i = 0; i < ${#text}; i++)); do
        acc=$(( acc | (${value[${text:i:1}]} << bits) )) bits=$(( bits + 6 ))
        if (( bits >= 8 )); then
            printf -v byte '\\%03o' $(( acc & 255 ))
            out+=$byte acc=$(( acc >> 8 )) bits=$(( bits - 8 ))
        fi
    done
    printf "$out"
}

# saved_plugin_state FORMAT SESSION_DIR OUT: the plug-in's state as Ardour last
# saved it in the session "s" (the VST3's chunk, the LV2's state string).
saved_plugin_state() {
    local format=$1 session=$2 out=$3 ttl
    if [ "$format" = VST3 ]; then
        sed -n 's:.*<chunk>\(.*\)</chunk>.*:\1:p' "$session/s.ardour" | base64 -d >"$out"
    else
        ttl=$(ls -d "$session"/plugins/*/state*/state.ttl | sort -V | tail -n 1)
        juce_base64_decode "$(sed -n 's/.*StateString> "\([^"]*\)".*/\1/p' "$ttl")" >"$out"
    fi
}

# stored_value STATE ID: the value of parameter ID in a state read above.
stored_value() { grep -ao "id=\"$2\" value=\"[^\"]*\"" "$1" | sed 's/.*value="\(.*\)"/\1/'; }
