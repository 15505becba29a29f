#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "KeyboardMapping.h"
#include "Scale.h"
#include "TuningError.h"

namespace kel::tuning
{

constexpr int keyCount = 128;

// The frequency of every MIDI key, and which keys sound at all. Plain data
// that the audio thread keeps and changes (MIDI Tuning Standard messages)
// without allocating.
//
// equalTemperament is true only for the table of twelve-tone equal
// temperament at A = 440 Hz that no scale, mapping or message has touched:
// callers may then keep their own way of turning a note into a frequency.
// Its frequencies are 440 * 2^((key - 69) / 12) worked out as the engine's
// voices work it out, to the last bit.
struct TuningTable
{
    std::array<double, keyCount> hz {};
    std::array<bool, keyCount> mapped {};
    bool equalTemperament = true;

    TuningTable() noexcept;

    // Key 0..127; a key out of that range is silent.
    bool isMapped(int key) const noexcept { return key >= 0 && key < keyCount && mapped[static_cast<std::size_t>(key)]; }
    double frequency(int key) const noexcept { return hz[static_cast<std::size_t>(key)]; }
};

// 440 * 2^((key - 69) / 12), for a key in semitones (fractions allowed).
double equalTemperamentHz(double key) noexcept;

// A tuning as the instrument keeps it: the full text of the .scl and the
// .kbm file it was made from (empty for none, so that a session stores and
// restores exactly what was loaded), the names those files had (to show; a
// mapping has no description of its own), the scale and mapping read from
// them and the table of the 128 keys. A default Tuning is twelve-tone equal
// temperament with no files. Made and kept off the audio thread (it
// allocates); the audio thread plays from a copy of its table.
struct Tuning
{
    std::string scaleText;
    std::string mappingText;
    std::string scaleName;
    std::string mappingName;
    Scale scale = equalTemperamentScale();
    KeyboardMapping mapping;
    TuningTable table;

    bool hasScale() const noexcept { return !scaleText.empty(); }
    bool hasMapping() const noexcept { return !mappingText.empty(); }
};

// The table of a scale on a keyboard mapping: key k plays the degree the
// mapping gives it, at referenceHz times the ratio between that degree and
// the reference key's degree. A key whose frequency is not a finite number
// is silent. Refuses (with the mapping's line) a mapping that names degrees
// the scale does not have.
Parsed<TuningTable> makeTuningTable(const Scale& scale, const KeyboardMapping& mapping);

// Reads both texts and makes their table. An absent scale is twelve-tone
// equal temperament; an absent mapping puts degree 0 on key 60 at
// 261.6256 Hz (middle C at A = 440 Hz) and every next key on the next
// degree. With neither, the result is the default Tuning. Nothing of a
// refused pair is kept.
Parsed<Tuning> makeTuning(std::optional<std::string_view> scaleText, std::optional<std::string_view> mappingText);

} // namespace kel::tuning
