#pragma once

#include <array>
#include <cstddef>

#include "DelayLine.h"
#include "EffectLines.h"

namespace kel::fx
{

// The halo reverb: four damped lines through a scaled Hadamard matrix, then
// one allpass diffuser per side. The halo size (a gene) sets the feedback and
// how much is heard, the brightness (a gene) the damping. Its step is in
// Halo-inl.h.
struct Halo
{
    std::array<dsp::DelayLine, 4> lines;     // the reverb lines 0 to 3
    std::array<dsp::DelayLine, 2> diffusers; // left, right
    std::array<float, 4> damp {};       // one-pole low-pass state of each line

    // Allocates the lines for the (already limited) rate, then resets.
    void prepare(float rate)
    {
        const double seconds[4] = { 0.0311, 0.0377, 0.0433, 0.0529 };
        for (std::size_t j = 0; j < lines.size(); ++j)
            lines[j].resize(effectLineLength(seconds[j], rate));
        diffusers[0].resize(effectLineLength(0.0067, rate));
        diffusers[1].resize(effectLineLength(0.0091, rate));
        reset();
    }

    void reset() noexcept
    {
        for (auto& line : lines)
            line.clear();
        for (auto& line : diffusers)
            line.clear();
        damp = {};
    }
};

} // namespace kel::fx
