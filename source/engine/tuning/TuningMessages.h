#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

#include "Tuning.h"

namespace kel::tuning
{

// A retuning the MIDI Tuning Standard's real-time system-exclusive messages
// ask for. Fixed size: parsing and applying allocate nothing, for the audio
// thread.
//
// - Single-note tuning change (with or without bank): each listed key to a
//   pitch in semitones (69 = A at 440 Hz, fractions in 1/16384 semitone).
//   Entries meaning "no change" (7F 7F 7F) are left out.
// - Scale/octave tuning, 1-byte and 2-byte form: an offset in cents from
//   equal temperament for each of the twelve pitch classes (C first), for
//   the MIDI channels in `channels` (bit 0 = channel 1).
struct TuningChange
{
    enum class Kind
    {
        none, // not a tuning message, or a malformed one
        singleNotes,
        octave
    };

    struct KeyPitch
    {
        std::uint8_t key;
        double semitones;
    };

    Kind kind = Kind::none;
    int noteCount = 0;
    std::array<KeyPitch, 128> notes {};
    std::uint16_t channels = 0;
    std::array<double, 12> cents {};
};

// Reads one system-exclusive message, with or without its F0 and F7 bytes.
// Any other message, and any that breaks the format (wrong length, a data
// byte above 7F, no entries), gives Kind::none.
TuningChange parseTuningMessage(const std::uint8_t* data, std::size_t size) noexcept;

// Applies a change to the table: the keys a single-note change lists sound at
// their new pitch; an octave change addressed to at least one channel retunes
// every key from equal temperament. Returns the keys whose frequency it set
// (none for Kind::none), so that sounding notes on them can follow.
std::bitset<keyCount> applyTuningChange(TuningTable& table, const TuningChange& change) noexcept;

} // namespace kel::tuning
