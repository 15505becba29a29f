#include "Effects.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include <hwy/highway.h>

#include "EffectsChunk-inl.h"
#include "Clamp.h"
#include "MathKernels.h"
#include "SampleRate.h"

namespace kel
{

namespace
{

using math::twoPiF;

std::size_t lineLength(double seconds, float sampleRate) noexcept
{
    const auto n = static_cast<std::size_t>(seconds * static_cast<double>(sampleRate));
    return std::max<std::size_t>(n, 8);
}

} // namespace

void Effects::prepare(double rate)
{
    sampleRate = static_cast<float>(limitSampleRate(rate));

    for (auto& line : echo)
        line.resize(lineLength(0.85, sampleRate));
    for (auto& line : comb)
        line.resize(lineLength(0.04, sampleRate));
    const double haloSeconds[4] = { 0.0311, 0.0377, 0.0433, 0.0529 };
    for (std::size_t j = 0; j < halo.size(); ++j)
        halo[j].resize(lineLength(haloSeconds[j], sampleRate));
    diffuser[0].resize(lineLength(0.0067, sampleRate));
    diffuser[1].resize(lineLength(0.0091, sampleRate));

    reset();
}

void Effects::reset() noexcept
{
    for (auto& line : echo)
        line.clear();
    for (auto& line : comb)
        line.clear();
    for (auto& line : halo)
        line.clear();
    for (auto& line : diffuser)
        line.clear();
    haloDamp = {};
    echoPhase = 0.0f;
    heldLeft = 0.0f;
    heldRight = 0.0f;
    crushPhase = 1.0f;
    combDelay = 0.008f * sampleRate;
    echoDelay = 0.27f * sampleRate;
}

// Amounts and genes always arrive in range from the engine; the limits only
// keep a stray value from blowing up the feedback.
EffectAmounts EffectAmounts::from(const Controls& c, const Genome& g) noexcept
{
    EffectAmounts a;
    a.shatter = clamp01(c.shatter);
    a.resonator = clamp01(c.resonator);
    a.space = clamp01(c.space);
    a.halo = clamp01(c.halo);
    a.motion = clamp01(c.motion);
    a.g8 = clamp01(g[gene::toneCutoff]);
    a.g9 = clamp01(g[gene::resonance]);
    a.g19 = clamp01(g[gene::comb]);
    a.g20 = clamp01(g[gene::crush]);
    a.g21 = clamp01(g[gene::halo]);
    a.g22 = clamp01(g[gene::echo]);
    return a;
}

void EffectChunk::set(int i, float l, float r, const EffectAmounts& a) noexcept
{
    const auto k = static_cast<std::size_t>(i);
    left[k] = l;
    right[k] = r;
    shatter[k] = a.shatter;
    resonator[k] = a.resonator;
    space[k] = a.space;
    halo[k] = a.halo;
    motion[k] = a.motion;
    g8[k] = a.g8;
    g9[k] = a.g9;
    g19[k] = a.g19;
    g20[k] = a.g20;
    g21[k] = a.g21;
    g22[k] = a.g22;
}

std::pair<float, float> Effects::process(float left, float right, const EffectAmounts& a) noexcept
{
    // The chunk code of the SIMD paths, on one sample: the same bits.
    EffectChunk& c = single;
    c.set(0, left, right, a);
    HWY_NAMESPACE::ProcessEffects(*this, c, 1);
    return { c.left[0], c.right[0] };
}

} // namespace kel
