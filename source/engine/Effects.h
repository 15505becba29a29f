#pragma once

#include <array>
#include <utility>

#include "Controls.h"
#include "DelayLine.h"
#include "Genome.h"

namespace kel
{

// The stereo effects chain of the current engine: shatter (sample-rate and
// bit-depth reduction), a cross-fed comb resonator, the orbit echo and the
// halo reverb, in that order. Each amount scales only its own stage, and 0
// passes that stage's input through unchanged. Every line is written on every
// sample whatever the amounts, so a stage turned up later brings in a running
// tail.
//
// Buffers are allocated only by prepare(); process() and reset() never
// allocate, lock or log.
class Effects
{
public:
    Effects() = default;
    Effects(const Effects&) = delete;
    Effects& operator=(const Effects&) = delete;

    // Sizes and clears every line for the rate (limited to 8000..192000 Hz),
    // then resets. Allocates.
    void prepare(double sampleRate);

    // Clears every line and all state; the held sample is renewed on the next call.
    void reset() noexcept;

    // One stereo sample through the chain. Reads the record's shatter,
    // resonator, space, halo and motion and genes 8, 9, 19, 20, 21 and 22.
    std::pair<float, float> process(float left, float right, const Controls& c, const Genome& g) noexcept;

    std::array<DelayLine, 2> echo;     // orbit echo, left then right
    std::array<DelayLine, 2> comb;     // resonator, left then right
    std::array<DelayLine, 4> halo;     // reverb lines 0 to 3
    std::array<DelayLine, 2> diffuser; // halo output allpasses, left then right
    std::array<float, 4> haloDamp {};  // one-pole low-pass state of each halo line
    float sampleRate = 48000.0f;
    float echoPhase = 0.0f;            // radians in [0, 2 pi]
    float crushPhase = 1.0f;           // shatter's hold counter, fraction of a held period
    float heldLeft = 0.0f;
    float heldRight = 0.0f;
    float combDelay = 0.008f * 48000.0f; // samples
    float echoDelay = 0.27f * 48000.0f;  // samples
};

} // namespace kel
