#include "Effects.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include <hwy/highway.h>

#include "EffectsChunk-inl.h"
#include "MathKernels.h"

namespace kel
{

namespace
{

using math::twoPiF;

// Limits to [0, 1]; NaN becomes 0. Amounts and genes always arrive in range
// from the engine, this only keeps a stray value from blowing up the feedback.
float unit(float v) noexcept
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

std::size_t lineLength(double seconds, float sampleRate) noexcept
{
    const auto n = static_cast<std::size_t>(seconds * static_cast<double>(sampleRate));
    return std::max<std::size_t>(n, 8);
}

} // namespace

void Effects::prepare(double rate)
{
    // Written so that NaN falls to the lowest rate.
    if (!(rate >= 8000.0))
        rate = 8000.0;
    if (rate > 192000.0)
        rate = 192000.0;
    sampleRate = static_cast<float>(rate);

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

EffectAmounts EffectAmounts::from(const Controls& c, const Genome& g) noexcept
{
    EffectAmounts a;
    a.shatter = unit(c.shatter);
    a.resonator = unit(c.resonator);
    a.space = unit(c.space);
    a.halo = unit(c.halo);
    a.motion = unit(c.motion);
    a.g8 = unit(g[8]);
    a.g9 = unit(g[9]);
    a.g19 = unit(g[19]);
    a.g20 = unit(g[20]);
    a.g21 = unit(g[21]);
    a.g22 = unit(g[22]);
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
