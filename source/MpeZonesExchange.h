#pragma once

#include <atomic>
#include <cstdint>

#include "MpeZonesState.h"

// The MPE zones and bend ranges between the audio thread, which plays them
// (configuration messages and registered parameters change them), and the
// host's state, which keeps them. Each layout goes with the MPE switch it
// played with, so that the zones the switch alone gives are told apart from
// those the controller set. Lock-free; nothing here allocates.
class MpeZonesExchange
{
public:
    // Audio thread, at a block's end: the zones as they play.
    void played(const kel::midi::MpeZones& zones, bool switchOn) noexcept
    {
        playedSwitch.store(switchOn);
        playedWord.store(kel::midi::packZones(zones));
        known.store(true);
    }

    // Audio thread, at a block start: a layout to play from now on, once.
    bool take(kel::midi::MpeZones& zones) noexcept
    {
        if (!pending.exchange(false))
            return false;
        zones = kel::midi::unpackZones(restoredWord.load());
        return true;
    }

    // Any thread: the layout the next block plays, with the switch it goes with.
    void restore(const kel::midi::MpeZones& zones, bool switchOn) noexcept
    {
        restoredSwitch.store(switchOn);
        restoredWord.store(kel::midi::packZones(zones));
        pending.store(true);
    }

    // The zones the controller set (a layout restored and not played yet,
    // else the one that plays) where they are not what their switch alone
    // gives; false when the switch's are all there is.
    bool setByController(kel::midi::MpeZones& zones) const noexcept
    {
        bool switchOn = false;
        if (pending.load())
        {
            zones = kel::midi::unpackZones(restoredWord.load());
            switchOn = restoredSwitch.load();
        }
        else if (known.load())
        {
            zones = kel::midi::unpackZones(playedWord.load());
            switchOn = playedSwitch.load();
        }
        else
            return false;
        return !kel::midi::sameZones(zones, kel::midi::zonesOfSwitch(switchOn));
    }

private:
    std::atomic<std::uint64_t> playedWord { 0 };
    std::atomic<bool> playedSwitch { false };
    std::atomic<bool> known { false }; // a block has played
    std::atomic<std::uint64_t> restoredWord { 0 };
    std::atomic<bool> restoredSwitch { false };
    std::atomic<bool> pending { false };
};
