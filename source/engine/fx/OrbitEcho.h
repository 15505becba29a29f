#pragma once

#include <array>

#include "DelayLine.h"
#include "EffectLines.h"

namespace kel
{

// The orbit echo: long crossed delays whose read positions circle slowly.
// The echo length (a gene) sets the delay, the feedback and how much is
// heard; the drift (motion) how fast the positions circle. Its step is in
// OrbitEcho-inl.h.
struct OrbitEcho
{
    std::array<DelayLine, 2> lines;  // left, right
    float phase = 0.0f;              // radians in [0, 2 pi]
    float delay = 0.27f * 48000.0f;  // samples, glides toward the echo length
    float sampleRate = 48000.0f;

    // Allocates the lines for the (already limited) rate, then resets.
    void prepare(float rate)
    {
        sampleRate = rate;
        for (auto& line : lines)
            line.resize(effectLineLength(0.85, rate));
        reset();
    }

    void reset() noexcept
    {
        for (auto& line : lines)
            line.clear();
        phase = 0.0f;
        delay = 0.27f * sampleRate;
    }
};

} // namespace kel
