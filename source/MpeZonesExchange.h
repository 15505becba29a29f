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
    // Audio thread, at a block's end: the zones as they play, with the switch
    // they played with.
    void played(const kel::midi::MpeZones& zones, bool switchOn) noexcept { playedWord.store(wordOf(zones, switchOn)); }

    // Audio thread, at a block start: a layout to play from now on, once.
    // followSwitch when it was only what its switch gave: the block then
    // plays the zones of the switch as it stands (which may have turned
    // since), and `zones` is left alone.
    bool take(kel::midi::MpeZones& zones, bool& followSwitch) noexcept
    {
        if (!pending.exchange(false))
            return false;
        const std::uint64_t word = restoredWord.load();
        followSwitch = word == switchsOwn;
        if (!followSwitch)
            zones = kel::midi::unpackZones(word);
        return true;
    }

    // Any thread: the layout the next block plays, with the switch it goes with.
    void restore(const kel::midi::MpeZones& zones, bool switchOn) noexcept
    {
        restoredWord.store(wordOf(zones, switchOn));
        pending.store(true);
    }

    // The zones the controller set (a layout restored and not played yet,
    // else the one that plays) where they are not what their switch alone
    // gives; false when the switch's are all there is.
    bool setByController(kel::midi::MpeZones& zones) const noexcept
    {
        const std::uint64_t word = pending.load() ? restoredWord.load() : playedWord.load();
        if (word == switchsOwn)
            return false;
        zones = kel::midi::unpackZones(word);
        return true;
    }

private:
    // A layout and its switch go in one word, so that no reader sees the
    // zones of one block with the switch of another: the packed zones, or
    // this word (a bend of 127 cents, which no packed layout holds) for the
    // switch's own zones, whichever the switch.
    static constexpr std::uint64_t switchsOwn = ~std::uint64_t { 0 };

    static std::uint64_t wordOf(const kel::midi::MpeZones& zones, bool switchOn) noexcept
    {
        return kel::midi::sameZones(zones, kel::midi::zonesOfSwitch(switchOn)) ? switchsOwn : kel::midi::packZones(zones);
    }

    std::atomic<std::uint64_t> playedWord { switchsOwn }; // before any block, the switch's
    std::atomic<std::uint64_t> restoredWord { switchsOwn };
    std::atomic<bool> pending { false };
};
