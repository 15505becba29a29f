#include "Effects.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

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

// std::round (halfway cases away from zero) without a library call.
float roundHalfAway(float x) noexcept
{
    if (!(std::abs(x) < 8388608.0f))
        return x; // already whole, or not a number
    const float t = std::copysign(static_cast<float>(static_cast<std::int32_t>(x)), x);
    const float rest = x - t; // exact
    if (rest >= 0.5f)
        return t + 1.0f;
    if (rest <= -0.5f)
        return t - 1.0f;
    return t;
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

std::pair<float, float> Effects::process(float left, float right, const EffectAmounts& a) noexcept
{
    const float shatterAmount = a.shatter;
    const float resonatorAmount = a.resonator;
    const float spaceAmount = a.space;
    const float haloAmount = a.halo;
    const float motion = a.motion;
    const float g8 = a.g8;
    const float g9 = a.g9;
    const float g19 = a.g19;
    const float g20 = a.g20;
    const float g21 = a.g21;
    const float g22 = a.g22;

    // Shatter: hold a reduced sample for a while, mixed in parallel.
    const float s = shatterAmount;
    const float inc = 1.0f / ((170.0f * g20 + 15.0f) * (s * s) + 1.0f);
    const float d = crushPhase + inc;
    if (d >= 1.0f)
    {
        crushPhase = d - static_cast<float>(static_cast<std::int32_t>(d)); // d is in [0, 2]
        if (s != crushLevelsShatter || g20 != crushLevelsGene)
        {
            crushLevelsShatter = s;
            crushLevelsGene = g20;
            crushLevels = math::exp2(15.0f - (4.0f * g20 + 7.0f) * s);
        }
        heldLeft = roundHalfAway(left * crushLevels) / crushLevels;
        heldRight = roundHalfAway(right * crushLevels) / crushLevels;
    }
    else
    {
        crushPhase = d;
    }
    const float sL = left + (heldLeft - left) * s;
    const float sR = right + (heldRight - right) * s;

    // Resonator: two combs a little apart, each fed by the other's output.
    const float combTarget = (0.0017f + 0.021f * g19) * sampleRate;
    combDelay += (combTarget - combDelay) * 0.0015f;
    const float rL = comb[0].read(combDelay);
    const float rR = comb[1].read(combDelay * 1.021f);
    const float fb = 0.28f + 0.53f * g9;
    comb[0].write(math::tanh(fb * rR + sL));
    comb[1].write(math::tanh(fb * rL + sR));
    const float m = (0.25f + 0.75f * g19) * resonatorAmount * 0.85f;
    const float oL = sL + (0.9f * rL - sL) * m;
    const float oR = sR + (0.9f * rR - sR) * m;

    // Orbit echo: long crossed delays whose times circle slowly.
    echoPhase += (0.00003f + 0.00004f * motion) * (48000.0f / sampleRate);
    if (echoPhase > twoPiF)
        echoPhase -= twoPiF;
    const float echoTarget = (0.14f + 0.32f * g22) * sampleRate;
    echoDelay += (echoTarget - echoDelay) * 0.0005f;
    const float echoTurns = echoPhase * (1.0f / twoPiF);
    const float eL = echo[0].read(echoDelay + math::sinTurns(echoTurns) * sampleRate * 0.002f);
    const float eR = echo[1].read(echoDelay * 1.37f + math::sinTurns(echoTurns + 0.25f) * sampleRate * 0.002f);
    const float fe = 0.25f + 0.37f * g22;
    echo[0].write(math::tanh(eR) * fe + oL);
    echo[1].write(math::tanh(eL) * fe + oR);
    const float me = (0.3f + 0.7f * g22) * spaceAmount;
    const float pL = oL + eL * me * 0.72f;
    const float pR = oR + eR * me * 0.72f;

    // Halo: four damped lines through a scaled Hadamard matrix, then one
    // allpass diffuser per side.
    const float k = 0.14f + 0.48f * g8;
    float h[4];
    for (std::size_t j = 0; j < 4; ++j)
    {
        const float x = halo[j].oldest();
        haloDamp[j] += (x - haloDamp[j]) * k;
        h[j] = haloDamp[j];
    }
    const float gd = 0.69f + 0.19f * g21;
    halo[0].write((h[0] + h[1] + h[2] + h[3]) * 0.5f * gd + 0.32f * pL);
    halo[1].write((h[0] - h[1] + h[2] - h[3]) * 0.5f * gd + 0.32f * pR);
    halo[2].write((h[0] + h[1] - h[2] - h[3]) * 0.5f * gd + 0.23f * (pL + pR));
    halo[3].write((h[0] - h[1] - h[2] + h[3]) * 0.5f * gd + 0.23f * (pL - pR));
    const float wL = (h[0] + h[2]) * 0.5f;
    const float wR = (h[1] + h[3]) * 0.5f;

    const float yL = diffuser[0].oldest() - 0.55f * wL;
    diffuser[0].write(0.55f * yL + wL);
    const float yR = diffuser[1].oldest() - 0.55f * wR;
    diffuser[1].write(0.55f * yR + wR);

    const float mh = (0.25f + 0.75f * g21) * haloAmount;
    return { pL + yL * mh * 1.8f, pR + yR * mh * 1.8f };
}

} // namespace kel
