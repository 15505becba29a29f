#pragma once

#include <limits>
#include <string_view>
#include <vector>

#include "TuningError.h"

namespace kel::tuning
{

// Where a scale sits on the 128 MIDI keys, as a Scala .kbm file gives it.
// Keys first..last play; the others are silent. The middle key plays
// degree 0. With mapSize 0 every key plays the next degree; otherwise the
// keys from the middle key on follow `degrees` (one entry per key, repeated
// every mapSize keys, each repeat octaveDegree degrees higher), and an entry
// of `unmapped` ("x" in the file), or a missing one at the end, leaves its
// key silent. The reference key sounds at referenceHz.
struct KeyboardMapping
{
    static constexpr int unmapped = std::numeric_limits<int>::min();

    int mapSize = 0;
    int firstKey = 0;
    int lastKey = 127;
    int middleKey = 60;
    int referenceKey = 60;
    double referenceHz = 261.6255653005986; // 440 * 2^(-9/12)
    int octaveDegree = 0;
    std::vector<int> degrees;

    // The line of the file each part came from, for errors found only
    // against a scale (0 for the default mapping).
    int octaveDegreeLine = 0;
    std::vector<int> degreeLines;

    // The scale degree key `key` plays (any integer; degree N is a period
    // above degree 0), or `unmapped`; keys first..last are not checked here.
    int degreeOfKey(int key) const noexcept;
};

// Reads a .kbm text: "!" comment lines, then one number per line: the map
// size, the first and last key, the middle key, the reference key, its
// frequency, the degree of the formal octave, then the map entries, each a
// degree or "x"; text after the number ignored. Refuses a text larger than
// 1 MB, keys outside 0..127, a first key above the last, a frequency that
// is not positive, more entries than the map size, negative degrees and a
// reference key left silent. Whether the degrees exist in a scale is checked
// when the two meet (makeTuning).
Parsed<KeyboardMapping> parseKeyboardMapping(std::string_view text);

} // namespace kel::tuning
