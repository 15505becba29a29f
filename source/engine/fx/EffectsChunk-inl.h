// The effects chain over a chunk of samples, vectorised across time: every
// line's shortest delay is longer than a group of eight samples, so a group
// reads all its delayed samples first, works them out side by side (lanes are
// samples) and then writes. Short recurrences (shatter's hold, the smoothed
// delay times, the echo phase, the halo's damping) stay sample by sample.
// Gives the same bits as processing one sample at a time, which is what
// Effects::process does with this very code on one lane.

#if defined(KELVATRO_EFFECTS_CHUNK_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef KELVATRO_EFFECTS_CHUNK_INL_H_
#undef KELVATRO_EFFECTS_CHUNK_INL_H_
#else
#define KELVATRO_EFFECTS_CHUNK_INL_H_
#endif

#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Effects.h"
#include "MathKernels-inl.h"
#include "MathKernels.h"

HWY_BEFORE_NAMESPACE();
namespace kel
{
namespace HWY_NAMESPACE
{
namespace effects_detail
{

namespace hn = hwy::HWY_NAMESPACE;

// At most eight samples at a time: shorter than every line's delay.
using DE = hn::CappedTag<float, 8>;
constexpr size_t groupCapacity = 8;

// std::round (halfway cases away from zero) without a library call.
HWY_INLINE float RoundHalfAway(float x)
{
    if (!(x < 8388608.0f && x > -8388608.0f))
        return x; // already whole, or not a number
    const float t = std::copysign(static_cast<float>(static_cast<std::int32_t>(x)), x);
    const float rest = x - t; // exact
    if (rest >= 0.5f)
        return t + 1.0f;
    if (rest <= -0.5f)
        return t - 1.0f;
    return t;
}

// Samples at..at + n - 1 of the chunk (n <= groupCapacity).
HWY_INLINE void ProcessGroup(Effects& fx, EffectChunk& c, size_t at, size_t n)
{
    const DE d;
    const auto F = [d](float v) { return hn::Set(d, v); };
    const auto L = [d](const float* p) { return hn::LoadU(d, p); };
    HWY_ALIGN float sL[groupCapacity] = {};
    HWY_ALIGN float sR[groupCapacity] = {};
    HWY_ALIGN float rL[groupCapacity] = {};
    HWY_ALIGN float rR[groupCapacity] = {};
    HWY_ALIGN float eTurns[groupCapacity] = {};
    HWY_ALIGN float eDelay[groupCapacity] = {};
    HWY_ALIGN float eL[groupCapacity] = {};
    HWY_ALIGN float eR[groupCapacity] = {};
    HWY_ALIGN float tmp[4][groupCapacity] = {};
    HWY_ALIGN float h[4][groupCapacity] = {};
    const float sampleRate = fx.sampleRate;

    // Shatter: hold a reduced sample for a while, mixed in parallel. Then the
    // smoothed comb and echo times and the echo phase, sample by sample.
    for (size_t j = 0; j < n; ++j)
    {
        const size_t i = at + j;
        const float left = c.left[i];
        const float right = c.right[i];
        const float s = c.shatter[i];
        const float g20 = c.g20[i];
        const float inc = 1.0f / ((170.0f * g20 + 15.0f) * (s * s) + 1.0f);
        const float dd = fx.crushPhase + inc;
        if (dd >= 1.0f)
        {
            fx.crushPhase = dd - static_cast<float>(static_cast<std::int32_t>(dd)); // dd is in [0, 2]
            if (s != fx.crushLevelsShatter || g20 != fx.crushLevelsGene)
            {
                fx.crushLevelsShatter = s;
                fx.crushLevelsGene = g20;
                fx.crushLevels = math::exp2(15.0f - (4.0f * g20 + 7.0f) * s);
            }
            fx.heldLeft = RoundHalfAway(left * fx.crushLevels) / fx.crushLevels;
            fx.heldRight = RoundHalfAway(right * fx.crushLevels) / fx.crushLevels;
        }
        else
        {
            fx.crushPhase = dd;
        }
        sL[j] = left + (fx.heldLeft - left) * s;
        sR[j] = right + (fx.heldRight - right) * s;

        const float combTarget = (0.0017f + 0.021f * c.g19[i]) * sampleRate;
        fx.combDelay += (combTarget - fx.combDelay) * 0.0015f;
        rL[j] = fx.comb[0].read(fx.combDelay, static_cast<std::uint32_t>(j));
        rR[j] = fx.comb[1].read(fx.combDelay * 1.021f, static_cast<std::uint32_t>(j));

        fx.echoPhase += (0.00003f + 0.00004f * c.motion[i]) * (48000.0f / sampleRate);
        if (fx.echoPhase > math::twoPiF)
            fx.echoPhase -= math::twoPiF;
        const float echoTarget = (0.14f + 0.32f * c.g22[i]) * sampleRate;
        fx.echoDelay += (echoTarget - fx.echoDelay) * 0.0005f;
        eTurns[j] = fx.echoPhase * math::inverseTwoPiF;
        eDelay[j] = fx.echoDelay;
    }

    // Echo read positions circle slowly.
    const auto turns = hn::Load(d, eTurns);
    const auto wobble = F(sampleRate);
    hn::Store(hn::Load(d, eDelay) + SinTurns(d, turns) * wobble * F(0.002f), d, tmp[0]);
    hn::Store(hn::Load(d, eDelay) * F(1.37f) + SinTurns(d, turns + F(0.25f)) * wobble * F(0.002f), d, tmp[1]);
    for (size_t j = 0; j < n; ++j)
    {
        eL[j] = fx.echo[0].read(tmp[0][j], static_cast<std::uint32_t>(j));
        eR[j] = fx.echo[1].read(tmp[1][j], static_cast<std::uint32_t>(j));
    }

    // Resonator: two combs a little apart, each fed by the other's output.
    const auto vsL = hn::Load(d, sL);
    const auto vsR = hn::Load(d, sR);
    const auto vrL = hn::Load(d, rL);
    const auto vrR = hn::Load(d, rR);
    const auto fb = F(0.28f) + F(0.53f) * L(c.g9.data() + at);
    hn::Store(Tanh(d, fb * vrR + vsL), d, tmp[0]);
    hn::Store(Tanh(d, fb * vrL + vsR), d, tmp[1]);
    const auto m = (F(0.25f) + F(0.75f) * L(c.g19.data() + at)) * L(c.resonator.data() + at) * F(0.85f);
    const auto oL = vsL + (F(0.9f) * vrL - vsL) * m;
    const auto oR = vsR + (F(0.9f) * vrR - vsR) * m;

    // Orbit echo: long crossed delays.
    const auto veL = hn::Load(d, eL);
    const auto veR = hn::Load(d, eR);
    const auto g22 = L(c.g22.data() + at);
    const auto fe = F(0.25f) + F(0.37f) * g22;
    hn::Store(Tanh(d, veR) * fe + oL, d, tmp[2]);
    hn::Store(Tanh(d, veL) * fe + oR, d, tmp[3]);
    for (size_t j = 0; j < n; ++j)
    {
        fx.comb[0].write(tmp[0][j]);
        fx.comb[1].write(tmp[1][j]);
        fx.echo[0].write(tmp[2][j]);
        fx.echo[1].write(tmp[3][j]);
    }
    const auto me = (F(0.3f) + F(0.7f) * g22) * L(c.space.data() + at);
    const auto pL = oL + veL * me * F(0.72f);
    const auto pR = oR + veR * me * F(0.72f);

    // Halo: four damped lines through a scaled Hadamard matrix, then one
    // allpass diffuser per side.
    for (size_t line = 0; line < 4; ++line)
        for (size_t j = 0; j < n; ++j)
        {
            const float x = fx.halo[line].oldest(static_cast<std::uint32_t>(j));
            fx.haloDamp[line] += (x - fx.haloDamp[line]) * (0.14f + 0.48f * c.g8[at + j]);
            h[line][j] = fx.haloDamp[line];
        }
    const auto h0 = hn::Load(d, h[0]);
    const auto h1 = hn::Load(d, h[1]);
    const auto h2 = hn::Load(d, h[2]);
    const auto h3 = hn::Load(d, h[3]);
    const auto g21 = L(c.g21.data() + at);
    const auto gd = F(0.69f) + F(0.19f) * g21;
    hn::Store((h0 + h1 + h2 + h3) * F(0.5f) * gd + F(0.32f) * pL, d, tmp[0]);
    hn::Store((h0 - h1 + h2 - h3) * F(0.5f) * gd + F(0.32f) * pR, d, tmp[1]);
    hn::Store((h0 + h1 - h2 - h3) * F(0.5f) * gd + F(0.23f) * (pL + pR), d, tmp[2]);
    hn::Store((h0 - h1 - h2 + h3) * F(0.5f) * gd + F(0.23f) * (pL - pR), d, tmp[3]);
    for (size_t j = 0; j < n; ++j)
        for (size_t line = 0; line < 4; ++line)
            fx.halo[line].write(tmp[line][j]);
    const auto wL = (h0 + h2) * F(0.5f);
    const auto wR = (h1 + h3) * F(0.5f);

    for (size_t j = 0; j < n; ++j)
    {
        tmp[0][j] = fx.diffuser[0].oldest(static_cast<std::uint32_t>(j));
        tmp[1][j] = fx.diffuser[1].oldest(static_cast<std::uint32_t>(j));
    }
    const auto yL = hn::Load(d, tmp[0]) - F(0.55f) * wL;
    const auto yR = hn::Load(d, tmp[1]) - F(0.55f) * wR;
    hn::Store(F(0.55f) * yL + wL, d, tmp[2]);
    hn::Store(F(0.55f) * yR + wR, d, tmp[3]);
    for (size_t j = 0; j < n; ++j)
    {
        fx.diffuser[0].write(tmp[2][j]);
        fx.diffuser[1].write(tmp[3][j]);
    }

    const auto mh = (F(0.25f) + F(0.75f) * g21) * L(c.halo.data() + at);
    hn::Store(pL + yL * mh * F(1.8f), d, tmp[0]);
    hn::Store(pR + yR * mh * F(1.8f), d, tmp[1]);
    for (size_t j = 0; j < n; ++j)
    {
        c.left[at + j] = tmp[0][j];
        c.right[at + j] = tmp[1][j];
    }
}

} // namespace effects_detail

// The first n samples of the chunk through the effects chain, in place.
HWY_INLINE void ProcessEffects(Effects& fx, EffectChunk& c, size_t n)
{
    const size_t group = hn::Lanes(effects_detail::DE());
    for (size_t at = 0; at < n; at += group)
        effects_detail::ProcessGroup(fx, c, at, std::min(group, n - at));
}

} // namespace HWY_NAMESPACE
} // namespace kel
HWY_AFTER_NAMESPACE();

#endif // include guard
