#pragma once

#include <cstdint>
#include <limits>

namespace kel::player
{

// The held-note pattern player's clock, audio thread only.
struct PatternClock
{
    static constexpr std::int64_t noStep = std::numeric_limits<std::int64_t>::min();

    double freeStepPosition = 0.0;
    double blockPpq = 0.0;
    double clockTempo = 145.0;
    double nextBlockPpq = 0.0;
    std::uint64_t samplesIntoBlock = 0;
    int previousPattern = 0;
    std::int64_t previousStep = noStep;
    bool hostLocked = false;
    bool wasHostLocked = false;
    bool hostTempoUsed = false;

    // Back to the reset values. The tempo and the host positions are kept:
    // they are set again at every block start.
    void reset() noexcept
    {
        freeStepPosition = 0.0;
        samplesIntoBlock = 0;
        previousPattern = 0;
        previousStep = noStep;
        hostLocked = false;
        wasHostLocked = false;
        hostTempoUsed = false;
    }
};

} // namespace kel::player
