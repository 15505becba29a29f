#pragma once

#include <array>

#include "ChannelMessage.h"
#include "MidiMap.h"

namespace kel::midi
{

// MIDI learn: a parameter is armed, and the next learnable controller message
// (any channel) becomes its controller. A coarse controller (0..31) is
// learned as a 7-bit controller at once; when the very next controller
// message on that channel is its fine half (number + 32), the mapping becomes
// the 14-bit pair. The learned mapping keeps the range, inversion and soft
// takeover the parameter had. Fixed state only: it may run on the audio
// thread, next to the map it writes.
class MidiLearn
{
public:
    // Waits for a controller for this parameter (false for one that cannot
    // have a controller); a second arm replaces the first.
    bool arm(int parameter) noexcept;
    void cancel() noexcept { armed_ = -1; }
    int armed() const noexcept { return armed_; }

    // Takes a message. Returns the parameter whose mapping it made or made a
    // 14-bit pair, or -1 when it changed nothing.
    int take(const ChannelMessage& m, bool mpeOn, MidiMap& map) noexcept;

private:
    struct Pending
    {
        int parameter = -1;
        int channel = 0;
        int coarse = 0;
    };

    int upgrade(const Pending& pending, int number, MidiMap& map) noexcept;

    int armed_ = -1;
    Pending pending_;
    std::array<int, midiChannelCount> lastController_ = [] {
        std::array<int, midiChannelCount> a {};
        a.fill(-1);
        return a;
    }();
};

} // namespace kel::midi
