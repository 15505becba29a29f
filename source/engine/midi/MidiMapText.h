#pragma once

#include <string>
#include <string_view>

#include "MidiMap.h"

namespace kel::midi
{

// The controller mappings as text: the form the instrument's state keeps and
// the form of a map file. Version 1:
//
//   kelvatro-midimap 1
//   # controller parameter minimum maximum [inverted] [soft-takeover]
//   cc 7 matter 0 1
//   cc14 2 alien 0.25 0.75 inverted soft-takeover
//   end
//
// The first line names the format and its version. Each mapping is one line:
// "cc N" for 7-bit controller N (0..127) or "cc14 N" for the 14-bit pair of
// N (0..31) and N + 32; the parameter's id; the range as two decimal numbers
// in 0..1; then, in any order and each at most once, the words "inverted"
// and "soft-takeover". Blank lines and lines starting with # are comments.
// The last line is "end", so that a cut-off file is known; nothing but
// comments may follow it. A map with no mappings is the two lines of the
// head and the end.
inline constexpr std::string_view midiMapMagic = "kelvatro-midimap";
inline constexpr int midiMapVersion = 1;

// Where map files live, under the user's data folder ($XDG_DATA_HOME, or
// ~/.local/share), and how their names end.
inline constexpr std::string_view midiMapFolder = "kelvatro/midi-maps";
inline constexpr std::string_view midiMapExtension = ".kelvatro-midimap";

// The text of a map: its mappings in the order of the parameter table, the
// numbers written so that reading gives back the same floats.
std::string writeMidiMap(const MidiMap& map);

// A map read from text, or why it was refused: one line a musician can act
// on ("line 4: unknown parameter \"matterr\""). When refused, map is empty
// and the caller keeps the mappings it had.
struct MidiMapReading
{
    MidiMap map;
    std::string error;

    bool ok() const noexcept { return error.empty(); }
};

// Reads a map strictly: a text that is not a map of this format, that is of
// a newer version, names a parameter the instrument does not have (or one no
// controller may move), gives a parameter two controllers or the same
// controller and parameter twice, names a reserved controller, has a range
// outside 0..1, or lacks its end line is refused as a whole.
MidiMapReading readMidiMap(std::string_view text);

} // namespace kel::midi
