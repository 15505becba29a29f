#!/usr/bin/env bash
# A factory sound chosen from Ardour 7's preset list, as a musician chooses
# one: KELVATRO (VST3 or LV2) on a MIDI track of a new session, "Neural Acid"
# chosen while the session plays. Checks that the plug-in plays that sound (its
# state as Ardour saves it holds the sound and its values) and that Ardour's
# own view of the parameters shows the values the plug-in holds.
#
# Ardour 7 shows an LV2 parameter (an lv2:Parameter property) with the value
# it last wrote itself: it reads none that a plug-in reports (it takes only
# file paths from the plug-in's patch:Set). For the LV2 the view is therefore
# printed, not checked.
#
# usage: preset_check.sh VST3|LV2 VST3_BUNDLE LV2_BUNDLE
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/ardour_session.sh"
ardour_scratch "$1" "$2" "$3" "preset"

if [ "$format" = VST3 ]; then label="Neural Acid"; else label="49 Acid: Neural Acid"; fi
SESSION_DIR=$scratch/session FORMAT=$format STEPS="preset=$label" ardour7-lua "$here/session_save.lua" \
    >"$scratch/view.log" 2>&1 || fail "choosing the preset"
grep -q '^SAVED' "$scratch/view.log" || fail "choosing the preset"
grep -qxF "PRESET $label" "$scratch/view.log" || fail "Ardour does not name $label as the preset chosen last"

saved_plugin_state "$format" "$scratch/session" "$scratch/state.bin"
stored() { stored_value "$scratch/state.bin" "$1"; }
# Neural Acid is factory sound 48; 0.06 and 0.3 are its Bloom and Matter.
for pair in factory=48 bloom=0.06 matter=0.3; do
    close_to "$(stored "${pair%%=*}")" "${pair#*=}" || fail "the plug-in holds ${pair%%=*} = $(stored "${pair%%=*}"), the preset ${pair#*=}"
done

# Every parameter from 0 to 1, by id and by the name VST3 hosts show: the
# normalised value a VST3 host holds is the value itself.
names="x:Galaxy X|y:Galaxy Y|matter:Matter|alien:Alien|motion:Motion|bloom:Bloom|space:Space|gain:Output"
names+="|depth:Mutation range|resonator:Resonator|shatter:Shatter|halo:Halo|weird:Weirdness|acid:Acid filter"
names+="|stepGate:Pattern gate|pitchDepth:Pitch wheel depth|modDepth:Mod wheel depth|vibrato:Captured vibrato"
for gene in $(seq 0 23); do names+="|g$gene:Core gene $((gene + 1))"; done

checked=0 differing=0
IFS='|' read -ra pairs <<<"$names"
for pair in "${pairs[@]}"; do
    id=${pair%%:*}
    if [ "$format" = VST3 ]; then control=${pair#*:}; else control=property-urn:brumwick:kelvatro:$id; fi
    shown=$(grep -F "VALUE $control	" "$scratch/view.log" | cut -f2)
    held=$(stored "$id")
    checked=$((checked + 1))
    if ! close_to "$shown" "$held"; then
        differing=$((differing + 1))
        [ "$format" = VST3 ] && fail "Ardour shows $control = ${shown:-nothing}, the plug-in holds $held"
    fi
done

if [ "$format" = VST3 ]; then
    echo "VST3: Ardour shows the preset's values for all $checked parameters from 0 to 1"
else
    echo "LV2: the plug-in plays the preset; Ardour's view differs from it in $differing of $checked parameters"
fi
