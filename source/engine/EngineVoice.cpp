// One voice, one output sample: envelope, pitch, two oversampled passes of
// oscillators, shaping and filters, then the level.

#include "Engine.h"

#include <algorithm>
#include <cmath>

namespace kel
{

namespace
{

constexpr double twoPi = 6.283185307179586;
constexpr float freeThreshold = 0.000025f;

// Frequency ratios of 0..12 semitones, for the chord oscillators.
const std::array<double, 13> semitoneRatios = [] {
    std::array<double, 13> r {};
    for (int i = 0; i < 13; ++i)
        r[static_cast<std::size_t>(i)] = std::exp2(static_cast<double>(i) / 12.0);
    return r;
}();

constexpr int chordIntervals[3][3] = { { 3, 7, 12 }, { 5, 7, 12 }, { 4, 7, 10 } };

// PolyBLEP residual of a unit step at phase 0 for phase t and increment dt.
inline float blep(float t, float dt) noexcept
{
    if (t < dt)
    {
        const float u = t / dt;
        return 2.0f * u - u * u - 1.0f;
    }
    if (t > 1.0f - dt)
    {
        const float u = (t - 1.0f) / dt;
        return u * u + 2.0f * u + 1.0f;
    }
    return 0.0f;
}

inline void advance(double& phase, double inc) noexcept
{
    phase += inc;
    phase -= std::floor(phase);
}

struct SvfOut
{
    float low;
    float band;
    float high;
};

inline SvfOut svfStep(float x, const FilterCoefficients& c, std::array<float, 2>& s) noexcept
{
    const float q3 = x - s[1];
    const float q1 = c.a1 * s[0] + c.a2 * q3;
    const float q2 = s[1] + c.a2 * s[0] + c.a3 * q3;
    s[0] = 2.0f * q1 - s[0];
    s[1] = 2.0f * q2 - s[1];
    return { q2, q1, x - c.k * q1 - q2 };
}

} // namespace

float Engine::render(Voice& v) noexcept
{
    const Controls& ctl = liveControls;
    const Genome& g = liveGenome;
    const double sr = sampleRate;
    const bool onChannel = v.channel >= 1 && v.channel <= channelCount;

    // 1. Hold and envelope.
    const bool held = v.gate || (onChannel && sustain[static_cast<std::size_t>(v.channel - 1)]);
    if (!held)
    {
        v.stage = release;
        v.env *= releaseFactor;
        if (v.env < freeThreshold)
        {
            v.note = -1;
            return 0.0f;
        }
    }
    else if (stepActive && !stepGateOpen)
    {
        // The step gate is closed: release, but stay allocated until a trigger.
        v.stage = release;
        v.env *= releaseFactor;
    }
    else
    {
        switch (v.stage)
        {
            case attack:
                v.env += (1.0f - v.env) * attackCoef;
                if (v.env > 0.992f)
                    v.stage = decay;
                break;
            case decay:
                v.env += (g[13] - v.env) * decayCoef;
                if (std::abs(v.env - g[13]) < 0.0001f)
                    v.stage = sustainStage;
                break;
            case sustainStage:
                v.env += (g[13] - v.env) * 0.003f;
                break;
            default:
                v.env *= releaseFactor;
                break;
        }
    }

    // 2. Frequency.
    const double bend = onChannel ? static_cast<double>(bendRatio[static_cast<std::size_t>(v.channel - 1)]) : 1.0;
    double f = (1.0 + 0.004 * static_cast<double>(ctl.motion) * std::sin(static_cast<double>(v.note) + driftPhase))
               * bend * v.frequency;
    if (stepActive)
    {
        if (held && stepGateOpen)
        {
            const float t = std::exp2(static_cast<float>(stepOffset) / 12.0f);
            if (stepSlide)
                v.stepRatio += (t - v.stepRatio) * 0.003f;
            else
                v.stepRatio = t;
        }
        f *= static_cast<double>(v.stepRatio);
    }
    if (ctl.vibrato > 0.0f)
        f *= std::exp2(static_cast<double>(ctl.vibrato) * std::sin(vibratoPhase) * 0.5 / 12.0);
    if (ctl.weird > 0.0f)
    {
        const double weird = ctl.weird;
        f *= 1.0 + 0.14 * (weird * weird) * std::sin(twoPi * 1.618 * v.modPhase + 7.0 * static_cast<double>(g[10]));
    }

    // 3. Acid cutoff: follows the envelope, opened further by accents.
    float ca = 0.0f;
    const bool acidOn = ctl.acid > 0.0f;
    if (acidOn)
    {
        const double matter = ctl.matter;
        double fa = std::exp2((static_cast<double>(v.env) - 0.15) * 4.5) * (4200.0 * (matter * matter) + 70.0)
                    * (0.7 + 0.45 * static_cast<double>(stepAccent));
        fa = std::max(fa, 45.0);
        fa = std::min(fa, 0.25 * sr);
        ca = static_cast<float>(1.0 - std::exp(-twoPi * fa / (2.0 * sr)));
    }

    // 4.
    const float fmDepth = 0.8f * v.env + 0.2f;

    // Per-sample constants of the passes.
    const double inc = std::min(0.22, f / (2.0 * sr));
    const double inc2 = std::min(0.24, static_cast<double>(detuneRatio) * inc);
    const double incM = std::min(0.3, static_cast<double>(fmRatio) * inc);
    const double incS = 0.5 * inc;
    const double incR = std::min(0.3, static_cast<double>(7.0f * g[4] + 1.5f) * inc);
    const float incF = static_cast<float>(inc);
    const float inc2F = static_cast<float>(inc2);

    const float fmAmount = fmDepth * fmIndex;
    const float weirdFeedback = 7.0f * ctl.weird;
    const float sawDetuneMix = 0.45f * g[15];
    const float pw = 0.14f + 0.65f * g[23];
    const float noiseLevel = 0.75f * g[3];
    const float mixNorm = std::max(g[0] + g[1] + g[2] + noiseLevel, 0.65f);
    const float subLevel = 0.12f * (1.0f - g[23]);
    const float foldAmount = (0.25f + 0.65f * ctl.alien) * g[6];
    const float ringAlien = 0.35f + 0.65f * ctl.alien;
    const float mo = 2.0f * g[23];
    const int chord = ctl.chord;
    const int* intervals = chordIntervals[std::min(std::max(chord, 1), 3) - 1];

    // 5. Two passes at the doubled rate.
    float acc = 0.0f;
    std::array<float, 3> ladderTanh {};
    for (int pass = 0; pass < 2; ++pass)
    {
        advance(v.phase, inc);
        advance(v.detunePhase, inc2);
        advance(v.modPhase, incM);
        advance(v.subPhase, incS);
        advance(v.ringPhase, incR);

        // FM operator.
        const float m = static_cast<float>(std::sin(twoPi * v.modPhase));
        double a = static_cast<double>(fmAmount * m) + twoPi * v.phase;
        if (ctl.weird > 0.0f)
            a += static_cast<double>(weirdFeedback * v.feedback);
        const float op = static_cast<float>(std::sin(a));
        v.feedback = op;

        // Saws.
        const float p = static_cast<float>(v.phase);
        const float q = static_cast<float>(v.detunePhase);
        const float saw1 = 2.0f * p - 1.0f - blep(p, incF);
        const float saw2 = 2.0f * q - 1.0f - blep(q, inc2F);
        const float sawMix = saw1 + sawDetuneMix * (saw2 - saw1);

        // Pulse.
        float r = p + 1.0f - pw;
        r -= std::floor(r);
        const float pulse = (p >= pw ? -1.0f : 1.0f) + blep(p, incF) - blep(r, incF);

        // Noise.
        v.random ^= v.random << 13;
        v.random ^= v.random >> 17;
        v.random ^= v.random << 5;
        const float n = static_cast<float>(v.random & 0xFFFFFFu) / 8388607.5f - 1.0f;

        // Mix.
        float x = (g[0] * op + g[1] * sawMix + g[2] * pulse + noiseLevel * n) / mixNorm;

        // Chord oscillators.
        if (chord > 0)
        {
            float sum = 0.0f;
            for (int j = 0; j < 3; ++j)
            {
                double& cp = v.chordPhase[static_cast<std::size_t>(j)];
                const double incC = std::min(0.3, semitoneRatios[static_cast<std::size_t>(intervals[j])] * inc);
                advance(cp, incC);
                const float c = static_cast<float>(cp);
                const float cs = 2.0f * c - 1.0f - blep(c, static_cast<float>(incC));
                const float cx = static_cast<float>(
                    std::sin(static_cast<double>(0.3f * fmIndex * m) + twoPi * static_cast<double>(c)));
                sum += (0.35f * cx + 0.65f * cs) / 3.0f;
            }
            x = 0.48f * x + 0.52f * sum;
        }

        // Sub, wavefolder, ring modulator.
        x += subLevel * static_cast<float>(std::sin(twoPi * v.subPhase));
        x += foldAmount * (std::sin(foldDrive * x) - x);
        x += (static_cast<float>(std::sin(twoPi * v.ringPhase)) * x - x) * ringAlien * g[7];

        // Morphing tone filter: low-pass -> band-pass -> high-pass.
        const SvfOut tone = svfStep(x, toneFilter, v.toneState);
        float y;
        if (mo < 1.0f)
            y = tone.low + (1.5f * tone.band - tone.low) * mo;
        else
            y = 1.5f * tone.band + (0.7f * tone.high - 1.5f * tone.band) * (mo - 1.0f);

        // Formants, fed the same input.
        const float b1 = svfStep(x, formantLow, v.formantLowState).band;
        const float b2 = svfStep(x, formantHigh, v.formantHighState).band;
        y += (1.4f * b1 + 0.9f * b2 - y) * 0.88f * g[16];

        // Acid ladder, fed from the unfiltered signal.
        if (acidOn)
        {
            // Each stage reads the new value of the stage before it. The tanh of
            // stages 0..2 after this pass is what the next pass needs for their
            // old values, so the second pass reuses it.
            std::array<float, 4>& l = v.ladder;
            const float u = (3.0f * ctl.alien + 1.4f) * x - 3.75f * g[9] * l[3];
            const float t = std::tanh(u);
            const float old0 = pass == 0 ? std::tanh(l[0]) : ladderTanh[0];
            const float old1 = pass == 0 ? std::tanh(l[1]) : ladderTanh[1];
            const float old2 = pass == 0 ? std::tanh(l[2]) : ladderTanh[2];
            l[0] += ca * (std::tanh(t) - old0);
            ladderTanh[0] = std::tanh(l[0]);
            l[1] += ca * (ladderTanh[0] - old1);
            ladderTanh[1] = std::tanh(l[1]);
            l[2] += ca * (ladderTanh[1] - old2);
            ladderTanh[2] = std::tanh(l[2]);
            l[3] += ca * (ladderTanh[2] - std::tanh(l[3]));
            y += ((1.8f + g[9]) * l[3] - y) * ctl.acid;
        }

        acc += 0.5f * std::tanh(1.6f * y);
    }

    // 6. Level.
    const float tr = std::sin((9.0f * g[18] + 1.0f) * static_cast<float>(driftPhase));
    float out = (1.0f - (0.5f * tr + 0.5f) * tremoloDepth) * acc * v.env * v.velocity * 0.15f;
    if (stepActive)
        out *= stepAccent;
    return out;
}

} // namespace kel
