#pragma once

#include <array>

#include "DelayLine.h"
#include "EffectLines.h"

namespace kel::fx
{

// Two delay lines, left and right, read at a delay (in samples) that glides
// toward where the effect's amounts put it; at rest it is `restSeconds`.
struct StereoDelay
{
    StereoDelay(double length, float rest) noexcept
        : lineSeconds(length), restSeconds(rest), delay(rest * 48000.0f)
    {
    }

    // Allocates the lines for the (already limited) rate, then resets.
    void prepare(float rate)
    {
        sampleRate = rate;
        for (auto& line : lines)
            line.resize(effectLineLength(lineSeconds, rate));
        reset();
    }

    void reset() noexcept
    {
        for (auto& line : lines)
            line.clear();
        delay = restSeconds * sampleRate;
    }

    double lineSeconds; // how long the lines are
    float restSeconds;  // the delay at rest
    std::array<dsp::DelayLine, 2> lines; // left, right
    float delay;                    // samples
    float sampleRate = 48000.0f;
};

} // namespace kel::fx
