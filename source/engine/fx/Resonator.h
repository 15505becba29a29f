#pragma once

#include <array>

#include "DelayLine.h"
#include "EffectLines.h"

namespace kel
{

// The resonator: two combs a little apart, each fed by the other's output.
// The comb length (a gene) sets their delay and how much of them is heard,
// the comb feedback (a gene) how long they ring. Its step is in
// Resonator-inl.h.
struct Resonator
{
    std::array<DelayLine, 2> lines;  // left, right
    float delay = 0.008f * 48000.0f; // samples, glides toward the comb length
    float sampleRate = 48000.0f;

    // Allocates the lines for the (already limited) rate, then resets.
    void prepare(float rate)
    {
        sampleRate = rate;
        for (auto& line : lines)
            line.resize(effectLineLength(0.04, rate));
        reset();
    }

    void reset() noexcept
    {
        for (auto& line : lines)
            line.clear();
        delay = 0.008f * sampleRate;
    }
};

} // namespace kel
