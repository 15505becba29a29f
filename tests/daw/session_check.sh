#!/usr/bin/env bash
# A session saved in Ardour 7 and opened again, as a musician would: KELVATRO
# (VST3 or LV2) on a MIDI track, a factory sound chosen from Ardour's preset
# list and parameters set from the host, saved, then reopened in a new
# ardour7-lua process that records a held chord through it and saves again.
# Checks that the chord sounds (finite, not silent), that the plug-in holds
# the saved values after reopening and playing (its state as Ardour saves it
# again), and that the host shows them too.
#
# usage: session_check.sh VST3|LV2 CASE VST3_BUNDLE LV2_BUNDLE
#   CASE: preset-then-tweaks, tweaks-then-preset, captured, midi-map, tuning or mpe
# Scratch files (session, Ardour's configuration and caches) live in a
# temporary folder that is removed afterwards.
set -euo pipefail

format=$1
case_name=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/ardour_session.sh"
ardour_scratch "$format" "$3" "$4" "$case_name"
session=$scratch/session

# The host's controls by name: VST3 parameters normalised, LV2 control ports in
# real units (the same for these 0 to 1 parameters). The LV2's preset labels
# number the sounds and name their category; its factory sound is a property.
matter=Matter output=Output gene1="Core gene 1"
if [ "$format" = VST3 ]; then
    preset="preset=Gravity Teeth"
else
    preset="preset=13 Bass & Growls: Gravity Teeth"
fi
tweaks="$matter=0.83;$output=0.4;$gene1=0.33"

# Steps, then the values the reopened plug-in must hold: id=value (real units).
# 0.48 and 0.194877 are Gravity Teeth's own Matter and Core gene 1.
case $case_name in
    preset-then-tweaks) steps="$preset;$tweaks" expect="matter=0.83 gain=0.4 g0=0.33 factory=12" ;;
    tweaks-then-preset) steps="$tweaks;$preset" expect="matter=0.48 gain=0.4 g0=0.194877 factory=12" ;;
    captured) steps="$preset;$tweaks" expect="matter=0.83 gain=0.4 g0=0.33 factory=-1" ;;
    midi-map) steps="$tweaks" expect="matter=0 gain=0.4 g0=0.33" ;;
    tuning) steps="$tweaks" expect="matter=0.83 gain=0.4 g0=0.33" ;;
    # MPE and where each note's pressure and timbre act, set from the host's
    # controls (a VST3 choice normalised: Alien, the last of three, is 1).
    mpe) [ "$format" = VST3 ] && alien=1 || alien=2
         steps="MPE=1;Pressure destination=$alien;Timbre depth=0.4"
         expect="mpe=1 pressureRoute=2 timbreDepth=0.4 gain=0.65" ;;
    *) echo "unknown case $case_name" >&2; exit 2 ;;
esac
# A captured sound is no factory sound ("factory" -1) while Ardour still
# remembers the preset chosen last. The LV2 parameter can be set from the host;
# Ardour does not offer the VST3's (it is not automatable), and CAPTURE is a
# button of the plug-in's window, so the saved VST3 state is made to say it:
# "12.0" and "-1.0" have the same length, so no size in the chunk changes.
if [ "$case_name" = captured ] && [ "$format" = LV2 ]; then
    steps="$steps;property-urn:brumwick:kelvatro:factory=-1"
fi

SESSION_DIR=$session FORMAT=$format STEPS=$steps ardour7-lua "$here/session_save.lua" >"$scratch/save.log" 2>&1 \
    || fail "saving the session"
grep -q '^SAVED' "$scratch/save.log" || fail "saving the session"
if [ "$case_name" = captured ] && [ "$format" = VST3 ]; then
    chunk=$(sed -n 's:.*<chunk>\(.*\)</chunk>.*:\1:p' "$session/s.ardour")
    edited=$(printf '%s' "$chunk" | base64 -d | sed 's/id="factory" value="12.0"/id="factory" value="-1.0"/' | base64 -w 0)
    [ "$edited" != "$chunk" ] || fail "the saved state names no factory sound 12"
    sed -i "s:<chunk>$chunk</chunk>:<chunk>$edited</chunk>:" "$session/s.ardour"
fi
# A mapping in the saved state (CC 20 moves Matter): after reopening, CC 20 at 0
# moves Matter from 0.83 to 0 before the chord, and the state saved again
# still holds the mapping.
controllers=""
if [ "$case_name" = midi-map ]; then
    python3 "$here/state_attributes.py" "$format" "$session" midiMap $'kelvatro-midimap 1\ncc 20 matter 0 1\nend\n' \
        || fail "giving the saved state a MIDI map"
    controllers="176 20 0"
fi
# A tuning in the saved state (a keyboard mapping that plays key 69 alone, as
# a window's LOAD MAPPING... leaves it): after reopening, the chord's keys are
# silent, and the state saved again holds the mapping and its file name.
only69=$(printf '1\n69\n69\n69\n69\n440.0\n1\n0\n' | base64 -w 0)
if [ "$case_name" = tuning ]; then
    python3 "$here/state_attributes.py" "$format" "$session" tuningMapping "$only69" tuningMappingName only69.kbm \
        || fail "giving the saved state a tuning"
fi
# Zones a controller's configuration messages set, in the saved state (an upper
# zone of 5 members with a member bend range of 12): the state saved again after
# reopening and playing still holds them.
zones="lower 0 48:0 2:0 upper 5 12:0 2:0"
if [ "$case_name" = mpe ]; then
    python3 "$here/state_attributes.py" "$format" "$session" mpeZones "$zones" || fail "giving the saved state MPE zones"
fi
SESSION_DIR=$session CONTROLLERS=$controllers ardour7-lua "$here/session_reopen.lua" >"$scratch/reopen.log" 2>&1 || fail "reopening the session"
grep -q '^REOPENED' "$scratch/reopen.log" || fail "reopening the session"

# The chord: recorded, finite, audible, within full scale; in the tuning, silent.
read -r _ _ samples _ nonfinite _ peak < <(grep '^AUDIO' "$scratch/reopen.log") || fail "no recording"
if [ "$case_name" = tuning ]; then low=0 high=0.000001; else low=0.001 high=1; fi
awk -v s="$samples" -v n="$nonfinite" -v p="$peak" -v low="$low" -v high="$high" \
    'BEGIN { exit !(s > 48000 && n == 0 && p >= low && p <= high) }' \
    || fail "the chord: $samples samples, $nonfinite not finite, peak $peak (expected $low to $high)"

# What the plug-in holds: its state as Ardour saved it after reopening.
saved_plugin_state "$format" "$session" "$scratch/state.bin"
stored() { stored_value "$scratch/state.bin" "$1"; }

for pair in $expect; do
    id=${pair%%=*} want=${pair#*=}
    got=$(stored "$id")
    close_to "$got" "$want" || fail "the reopened plug-in holds $id = ${got:-nothing}, saved $want"
done

if [ "$case_name" = midi-map ]; then
    grep -aq 'midiMap="[^"]*cc 20 matter 0 1' "$scratch/state.bin" || fail "the state saved again lost the MIDI map"
fi
if [ "$case_name" = mpe ]; then
    grep -aqF "mpeZones=\"$zones\"" "$scratch/state.bin" || fail "the state saved again lost the MPE zones"
fi
if [ "$case_name" = tuning ]; then
    grep -aqF "tuningMapping=\"$only69\"" "$scratch/state.bin" || fail "the state saved again lost the tuning"
    grep -aqF 'tuningMappingName="only69.kbm"' "$scratch/state.bin" || fail "the state saved again lost the mapping's name"
fi

# What the host shows.
shown() { grep -F "VALUE $1	" "$scratch/reopen.log" | cut -f2; }
for pair in $expect; do
    id=${pair%%=*} want=${pair#*=}
    # Ardour's LV2 control port for Matter keeps what the host last wrote (0.83)
    # when the learned controller moves the parameter inside the plug-in.
    [ "$case_name/$format/$id" = midi-map/LV2/matter ] && continue
    case $id in matter) name=$matter ;; gain) name=$output ;; g0) name=$gene1 ;; *) continue ;; esac
    close_to "$(shown "$name")" "$want" || fail "Ardour shows $name = $(shown "$name"), saved $want"
done

echo "$format $case_name: reopened as saved; chord peak $peak over $samples samples"
