#pragma once

#include <array>
#include <utility>

#include "Controls.h"
#include "Genome.h"
#include "Halo.h"
#include "OrbitEcho.h"
#include "Resonator.h"
#include "Shatter.h"

namespace kel::fx
{

// What the effects chain reads of the controls (c) and the genome (g) in one
// sample, by the effect that reads it, listed once: X(name, source). Each is
// limited to [0, 1] (NaN to 0).
#define KELVATRO_EFFECT_AMOUNTS(X)                                                                       \
    X(shatter, c.shatter)                /* shatter: how much is mixed in, how long and coarse */       \
    X(crushDepth, g[sound::gene::crush])        /*   how far the hold and the rounding go */                    \
    X(resonator, c.resonator)            /* resonator: how much is mixed in */                           \
    X(combLength, g[sound::gene::comb])         /*   the combs' delay and weight */                             \
    X(combFeedback, g[sound::gene::resonance])  /*   how long they ring */                                      \
    X(space, c.space)                    /* orbit echo: how much is mixed in */                          \
    X(echoLength, g[sound::gene::echo])         /*   delay, feedback and weight */                              \
    X(echoDrift, c.motion)               /*   how fast the read positions circle */                      \
    X(halo, c.halo)                      /* halo: how much is mixed in */                                \
    X(haloSize, g[sound::gene::halo])           /*   feedback and weight */                                     \
    X(haloBrightness, g[sound::gene::toneCutoff]) /*   how little the lines are damped */

// The amounts of one sample.
struct EffectAmounts
{
#define KELVATRO_AMOUNT_FIELD(name, source) float name = 0.0f;
    KELVATRO_EFFECT_AMOUNTS(KELVATRO_AMOUNT_FIELD)
#undef KELVATRO_AMOUNT_FIELD

    static EffectAmounts from(const sound::Controls& c, const sound::Genome& g) noexcept;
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
#define KELVATRO_AMOUNT_ROW(name, source) alignas(32) Samples<float> name {};
    KELVATRO_EFFECT_AMOUNTS(KELVATRO_AMOUNT_ROW)
#undef KELVATRO_AMOUNT_ROW

    void set(int i, float l, float r, const EffectAmounts& a) noexcept;
};

// The effects, one unit each, in the order the chain runs them: X(type,
// name). Each unit has prepare(rate) and reset(), and its step on a group of
// samples in its -inl.h file (included by EffectChain-inl.h).
#define KELVATRO_EFFECT_UNITS(X) X(Shatter, shatter) X(Resonator, resonator) X(OrbitEcho, echo) X(Halo, halo)

struct EffectUnits
{
#define KELVATRO_UNIT_FIELD(type, name) type name;
    KELVATRO_EFFECT_UNITS(KELVATRO_UNIT_FIELD)
#undef KELVATRO_UNIT_FIELD
};

// The stereo effects chain of the current engine: shatter, the resonator, the
// orbit echo and the halo reverb, in the order of KELVATRO_EFFECT_UNITS. Each
// amount scales only its own stage, and 0 passes that stage's input through
// unchanged. Every line is written on every sample whatever the amounts, so a
// stage turned up later brings in a running tail.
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
    // resonator, space, halo and motion and the genes named in EffectAmounts::from.
    std::pair<float, float> process(float left, float right, const sound::Controls& c, const sound::Genome& g) noexcept
    {
        return process(left, right, EffectAmounts::from(c, g));
    }
    std::pair<float, float> process(float left, float right, const EffectAmounts& a) noexcept;

    // A run of samples through the chain, in place, as the SIMD path `run`
    // compiled for this chunk does it: run(units, chunk, n).
    template <typename Run>
    void processChunk(Run&& run, EffectChunk& chunk, int n) noexcept
    {
        run(units, chunk, n);
    }

    // The units' state, read-only.
    const EffectUnits& state() const noexcept { return units; }
    float sampleRate() const noexcept { return rate; }

private:
    EffectUnits units;
    float rate = 48000.0f;
    EffectChunk single {}; // one sample at a time through process()
};

} // namespace kel::fx
