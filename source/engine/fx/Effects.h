#pragma once

#include <array>
#include <utility>

#include "Controls.h"
#include "DelayLine.h"
#include "Genome.h"

namespace kel
{

// What the effects chain reads of the controls and the genome in one sample,
// each limited to [0, 1] (NaN to 0).
struct EffectAmounts
{
    float shatter = 0.0f;
    float resonator = 0.0f;
    float space = 0.0f;
    float halo = 0.0f;
    float motion = 0.0f;
    float g8 = 0.0f;
    float g9 = 0.0f;
    float g19 = 0.0f;
    float g20 = 0.0f;
    float g21 = 0.0f;
    float g22 = 0.0f;

    static EffectAmounts from(const Controls& c, const Genome& g) noexcept;
};

// A run of stereo samples for the effects chain with the amounts of each
// sample, side by side (samples in lanes). Processed in place.
struct EffectChunk
{
    static constexpr int capacity = 64;
    template <typename T>
    using Samples = std::array<T, capacity>;

    alignas(32) Samples<float> left {};
    alignas(32) Samples<float> right {};
    alignas(32) Samples<float> shatter {};
    alignas(32) Samples<float> resonator {};
    alignas(32) Samples<float> space {};
    alignas(32) Samples<float> halo {};
    alignas(32) Samples<float> motion {};
    alignas(32) Samples<float> g8 {};
    alignas(32) Samples<float> g9 {};
    alignas(32) Samples<float> g19 {};
    alignas(32) Samples<float> g20 {};
    alignas(32) Samples<float> g21 {};
    alignas(32) Samples<float> g22 {};

    void set(int i, float l, float r, const EffectAmounts& a) noexcept;
};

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
    std::pair<float, float> process(float left, float right, const Controls& c, const Genome& g) noexcept
    {
        return process(left, right, EffectAmounts::from(c, g));
    }
    std::pair<float, float> process(float left, float right, const EffectAmounts& a) noexcept;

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
    // The shatter's quantisation levels, kept for the amount and gene 20 they
    // were worked out for.
    float crushLevels = 32768.0f;
    float crushLevelsShatter = 0.0f;
    float crushLevelsGene = -1.0f;
    float combDelay = 0.008f * 48000.0f; // samples
    float echoDelay = 0.27f * 48000.0f;  // samples

private:
    EffectChunk single {}; // one sample at a time through process()
};

} // namespace kel
