#!/usr/bin/env bash
# A factory sound chosen from Ardour 7's preset list, as a musician chooses
# one: KELVATRO (VST3 or LV2) on a MIDI track of a new session, Matter and
# Bloom moved, then "Gravity Teeth" chosen while the session plays. Checks that the plug-in plays that sound (its
# state as Ardour saves it holds the sound and its values) and that Ardour's
# own view of the parameters shows the values the plug-in holds (the LV2's
# control ports, which the preset sets).
#
# usage: preset_check.sh VST3|LV2 VST3_BUNDLE LV2_BUNDLE
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/ardour_session.sh"
ardour_scratch "$1" "$2" "$3" "preset"

if [ "$format" = VST3 ]; then label="Gravity Teeth"; else label="13 Bass & Growls: Gravity Teeth"; fi
SESSION_DIR=$scratch/session FORMAT=$format STEPS="Matter=0.9;Bloom=0.7;preset=$label" ardour7-lua "$here/session_save.lua" \
    >"$scratch/view.log" 2>&1 || fail "choosing the preset"
grep -q '^SAVED' "$scratch/view.log" || fail "choosing the preset"
grep -qxF "PRESET $label" "$scratch/view.log" || fail "Ardour does not name $label as the preset chosen last"

saved_plugin_state "$format" "$scratch/session" "$scratch/state.bin"
stored() { stored_value "$scratch/state.bin" "$1"; }
# Gravity Teeth is factory sound 12; 0.08 and 0.48 are its Bloom and Matter.
for pair in factory=12 bloom=0.08 matter=0.48; do
    close_to "$(stored "${pair%%=*}")" "${pair#*=}" || fail "the plug-in holds ${pair%%=*} = $(stored "${pair%%=*}"), the preset ${pair#*=}"
done

# Every parameter from 0 to 1, by id and by the name hosts show: the normalised
# value a VST3 host holds is the value itself, as is the LV2 port's.
names="x:Galaxy X|y:Galaxy Y|matter:Matter|alien:Alien|motion:Motion|bloom:Bloom|space:Space|gain:Output"
names+="|depth:Mutation range|resonator:Resonator|shatter:Shatter|halo:Halo|weird:Weirdness|acid:Acid filter"
names+="|stepGate:Pattern gate|pitchDepth:Pitch wheel depth|modDepth:Mod wheel depth|vibrato:Captured vibrato"
for gene in $(seq 0 23); do names+="|g$gene:Core gene $((gene + 1))"; done

# The LV2's ports hold real units: a few beyond 0 to 1 as well.
[ "$format" = LV2 ] && names+="|tempo:Free tempo|bendRange:Pitch bend semitones|chord:Chord voices"

checked=0
IFS='|' read -ra pairs <<<"$names"
for pair in "${pairs[@]}"; do
    id=${pair%%:*} control=${pair#*:}
    shown=$(grep -F "VALUE $control	" "$scratch/view.log" | cut -f2)
    held=$(stored "$id")
    checked=$((checked + 1))
    close_to "$shown" "$held" || fail "Ardour shows $control = ${shown:-nothing}, the plug-in holds $held"
done

echo "$format: Ardour shows the preset's values for all $checked parameters checked"

