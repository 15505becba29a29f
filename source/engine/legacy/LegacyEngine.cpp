#include "LegacyEngine.h"

#include <algorithm>
#include <cmath>

#include "Clamp.h"
#include "Hash.h"
#include "MathKernels.h"
#include "SampleRate.h"
#include "VoiceSlot.h"

namespace kel::legacy
{

namespace
{

using dsp::clamp01;
using dsp::clampSigned;
using dsp::math::twoPi;
using dsp::math::twoPiF;
using dsp::math::halfPi;
constexpr int traitRefreshInterval = 32;
constexpr float traitGlide = 0.025f;
constexpr float freeThreshold = 0.00003f;

Controls sanitized(const Controls& c) noexcept
{
    Controls s;
    s.x = clamp01(c.x);
    s.y = clamp01(c.y);
    s.matter = clamp01(c.matter);
    s.alien = clamp01(c.alien);
    s.motion = clamp01(c.motion);
    s.bloom = clamp01(c.bloom);
    s.space = clamp01(c.space);
    s.gain = clamp01(c.gain);
    s.seed = c.seed;
    return s;
}

float limitBend(float semitones) noexcept
{
    return semitones > -Engine::maxBend ? (semitones < Engine::maxBend ? semitones : Engine::maxBend)
                                        : (semitones <= -Engine::maxBend ? -Engine::maxBend : 0.0f);
}

// What every voice shares in one sample. It depends only on the glided
// controls and traits, so it is worked out once per sample rather than once
// per voice.
struct SampleShape
{
    double sampleRate = 48000.0;
    float motion = 0.0f;
    double wobblePhase = 0.0;
    float attack = 0.0f;  // envelope factors per sample
    float release = 0.0f;
    double modRatio = 1.0; // modulator to carrier frequency
    double frequencyLimit = 0.0;
    double index = 0.0;    // FM index of the carrier
    double subDepth = 0.0; // FM index of the octave partial
    float blend = 0.0f;    // carrier to octave partial
    float foldGain = 1.0f;
    float foldMix = 0.0f;
    float filterGain = 0.0f;
    float panTwist = 0.0f;
};

SampleShape sampleShape(const Controls& smoothed, const Traits& traitsNow, double sampleRate, float sampleRateF,
                        double wobblePhase) noexcept
{
    const float matter = smoothed.matter;
    const float alien = smoothed.alien;
    const float bloom = smoothed.bloom;

    SampleShape s;
    s.sampleRate = sampleRate;
    s.motion = smoothed.motion;
    s.wobblePhase = wobblePhase;
    s.attack = std::exp(-1.0f / ((1.6f * (bloom * bloom) + 0.003f) * sampleRateF));
    s.release = std::exp(-1.0f / ((2.8f * bloom + 0.035f) * sampleRateF));
    s.modRatio = std::round(5.0 * static_cast<double>(traitsNow[0])) + 1.0
                 + 2.7 * static_cast<double>(traitsNow[1]) * static_cast<double>(alien);
    s.frequencyLimit = 0.22 * sampleRate;
    s.index = static_cast<double>((4.0f * traitsNow[2] + 0.12f) * matter * (0.35f + alien));
    s.subDepth = static_cast<double>(traitsNow[3]);
    s.blend = traitsNow[4] * matter;
    s.foldGain = 5.0f * alien + 1.0f;
    s.foldMix = 0.7f * alien;
    const float cutoff = std::min(250.0f + 15000.0f * (matter * matter), 0.2f * sampleRateF);
    s.filterGain = 1.0f - std::exp(-twoPiF * cutoff / sampleRateF);
    s.panTwist = 6.0f * traitsNow[5];
    return s;
}

// Moves a voice's envelope towards 1 while its key or the sustain pedal holds
// it, and lets it fade otherwise. False when it has faded out: the voice is
// free again.
bool advanceEnvelope(Voice& v, bool held, const SampleShape& s) noexcept
{
    if (held)
    {
        v.env += (1.0f - v.env) * (1.0f - s.attack);
        return true;
    }
    v.env *= s.release;
    if (v.env < freeThreshold)
    {
        v.note = -1;
        return false;
    }
    return true;
}

// One voice's sample before its envelope: an FM pair with an octave partial,
// folded and low-passed. Advances the voice's phases and filter.
float voiceSample(Voice& v, float bendSemitones, const SampleShape& s) noexcept
{
    const double bend = static_cast<double>(limitBend(bendSemitones));
    const double pitch = v.tunedHz > 0.0 ? v.tunedHz * std::pow(2.0, bend / 12.0)
                                         : 440.0 * std::pow(2.0, (static_cast<double>(v.note - 69) + bend) / 12.0);
    double f0 = pitch
                * (1.0 + 0.004 * static_cast<double>(s.motion) * std::sin(static_cast<double>(v.note) + s.wobblePhase));
    double fm = f0 * s.modRatio;
    f0 = std::min(f0, s.frequencyLimit);
    fm = std::min(fm, s.frequencyLimit);

    v.carrierPhase += twoPi * f0 / s.sampleRate;
    if (v.carrierPhase > twoPi)
        v.carrierPhase -= twoPi;
    v.modPhase += twoPi * fm / s.sampleRate;
    if (v.modPhase > twoPi)
        v.modPhase -= twoPi;

    const double s1 = std::sin(v.carrierPhase + s.index * std::sin(v.modPhase));
    const double s2 = std::sin(2.0 * v.carrierPhase + s.subDepth * std::sin(0.5 * v.modPhase));
    const float osc = (1.0f - s.blend) * static_cast<float>(s1) + s.blend * static_cast<float>(s2);

    const float folded = std::sin(s.foldGain * osc);
    const float mix = s.foldMix * folded + (1.0f - s.foldMix) * osc;

    v.filter += (mix - v.filter) * s.filterGain;
    return v.filter;
}

} // namespace

Controls fromControls(const sound::Controls& c) noexcept
{
    Controls r;
    r.x = c.x;
    r.y = c.y;
    r.matter = c.matter;
    r.alien = c.alien;
    r.motion = c.motion;
    r.bloom = c.bloom;
    r.space = c.space;
    r.gain = c.gain;
    r.seed = c.seed;
    return r;
}

Traits galaxyTraits(float x, float y, int seed) noexcept
{
    const auto seedBits = static_cast<std::uint32_t>(seed);
    Traits weighted {};
    float weightSum = 0.0f;
    for (int k = 0; k < 8; ++k)
    {
        const double theta = k * twoPi / 8.0 - halfPi;
        const float starX = 0.5f + sound::galaxyRim * static_cast<float>(std::cos(theta));
        const float starY = 0.5f + sound::galaxyRim * static_cast<float>(std::sin(theta));
        const float dx = x - starX;
        const float dy = y - starY;
        const float d = dx * dx + 0.018f + dy * dy;
        const float w = 1.0f / (d * d);
        weightSum += w;
        for (int j = 1; j <= 6; ++j)
            weighted[j - 1] += w * dsp::unitHash(seedBits, static_cast<std::uint32_t>(k + 1), static_cast<std::uint32_t>(j));
    }
    Traits t;
    for (int j = 0; j < 6; ++j)
        t[j] = weighted[j] / weightSum;
    return t;
}

float bendSemitones(int bendRange, float wheel, float pitchDepth) noexcept
{
    return limitBend(static_cast<float>(bendRange) * wheel * pitchDepth);
}

Engine::Engine()
{
    setCoefficients();
    reset();
    snap(Controls {});
}

void Engine::setCoefficients() noexcept
{
    sampleRateF = static_cast<float>(sampleRate);
    glideCoefficient = 1.0f - std::exp(-1.0f / (0.025f * sampleRateF));
    leftTap = static_cast<std::size_t>(0.271 * sampleRate);
    rightTap = static_cast<std::size_t>(0.389 * sampleRate);
}

void Engine::prepare(double newSampleRate)
{
    sampleRate = dsp::limitSampleRate(newSampleRate);
    setCoefficients();
    // Expression glides with a time constant of 5 ms.
    expressionCoefficient = static_cast<float>(1.0 - std::exp(-1.0 / (0.005 * sampleRate)));
    const auto length = static_cast<std::size_t>(sampleRate * 0.73) + 1;
    leftDelay.assign(length, 0.0f);
    rightDelay.assign(length, 0.0f);
    writeIndex = 0;
    wobblePhase = 0.0;
}

void Engine::retuneKey(int note, double tunedHz) noexcept
{
    for (Voice& v : voiceTable)
        if (v.note == note)
            v.tunedHz = tunedHz;
}

void Engine::noteOn(int note, int channel, float velocity, double tunedHz) noexcept
{
    if (note < 0 || note > 127 || channel < 1 || channel > channelCount)
        return;

    const int slot = voice::voiceForNewNote(voiceTable, voiceCount);

    Voice& v = voiceTable[slot];
    v.note = note;
    v.channel = channel;
    v.env = 0.0f;
    v.filter = 0.0f;
    v.carrierPhase = 0.0;
    v.modPhase = 0.0;
    v.gate = true;
    v.velocity = clamp01(velocity);
    v.tunedHz = tunedHz;
    v.pressure = v.pressureNow = 0.0f;
    v.timbre = v.timbreNow = 0.0f;
    noteCounter += 1;
    v.age = noteCounter;
}

void Engine::noteOff(int note, int channel) noexcept
{
    if (note < 0)
        return;
    for (Voice& v : voiceTable)
        if (v.note == note && v.channel == channel)
            v.gate = false;
}

void Engine::setPressure(int channel, int note, float amount) noexcept
{
    for (Voice& v : voiceTable)
        if (v.gate && v.channel == channel && (note < 0 || v.note == note))
            v.pressure = clamp01(amount);
}

void Engine::setTimbre(int channel, float amount) noexcept
{
    for (Voice& v : voiceTable)
        if (v.gate && v.channel == channel)
            v.timbre = clampSigned(amount);
}

void Engine::startExpression(int note, int channel, float pressure, float timbre) noexcept
{
    for (Voice& v : voiceTable)
        if (v.gate && v.note == note && v.channel == channel && v.age == noteCounter)
        {
            v.pressure = v.pressureNow = clamp01(pressure);
            v.timbre = v.timbreNow = clampSigned(timbre);
        }
}

void Engine::reset() noexcept
{
    voiceTable.fill(Voice {});
    sustainDown.fill(false);
    bends.fill(0.0f);
    std::fill(leftDelay.begin(), leftDelay.end(), 0.0f);
    std::fill(rightDelay.begin(), rightDelay.end(), 0.0f);
    writeIndex = 0;
    wobblePhase = 0.0;
    tickCount = 0;
    // noteCounter keeps counting: it numbers every voice ever started.
}

void Engine::snap(const Controls& c) noexcept
{
    smoothed = sanitized(c);
    traitsNow = galaxyTraits(smoothed.x, smoothed.y, smoothed.seed);
    tickCount = 0;
}

int Engine::activeVoices() const noexcept
{
    int n = 0;
    for (const Voice& v : voiceTable)
        if (v.note >= 0)
            ++n;
    return n;
}

std::pair<float, float> Engine::tick(const Controls& record) noexcept
{
    advanceControls(sanitized(record));
    const SampleShape s = sampleShape(smoothed, traitsNow, sampleRate, sampleRateF, wobblePhase);

    float sumL = 0.0f;
    float sumR = 0.0f;
    for (Voice& v : voiceTable)
    {
        if (v.note < 0)
            continue;
        const auto channel = static_cast<std::size_t>(v.channel - 1);
        if (!advanceEnvelope(v, v.gate || sustainDown[channel], s))
            continue;

        const float filtered = voiceSample(v, bends[channel], s);
        const float p = 0.5f + 0.36f * std::sin(1.7f * static_cast<float>(v.note) + s.panTwist);
        v.pressureNow += (v.pressure - v.pressureNow) * expressionCoefficient;
        v.timbreNow += (v.timbre - v.timbreNow) * expressionCoefficient;
        const float level = 1.0f + (pressureDepth * v.pressureNow + timbreDepth * v.timbreNow);
        const float out = v.env * filtered * v.velocity * 0.095f * level;
        sumL += std::sqrt(1.0f - p) * out;
        sumR += std::sqrt(p) * out;
    }
    return echo(sumL, sumR);
}

inline void Engine::advanceControls(const Controls& c) noexcept
{
    const float g = glideCoefficient;
    smoothed.x += (c.x - smoothed.x) * g;
    smoothed.y += (c.y - smoothed.y) * g;
    smoothed.matter += (c.matter - smoothed.matter) * g;
    smoothed.alien += (c.alien - smoothed.alien) * g;
    smoothed.motion += (c.motion - smoothed.motion) * g;
    smoothed.bloom += (c.bloom - smoothed.bloom) * g;
    smoothed.space += (c.space - smoothed.space) * g;
    smoothed.gain += (c.gain - smoothed.gain) * g;
    smoothed.seed = c.seed;

    if (tickCount % traitRefreshInterval == 0)
    {
        const Traits target = galaxyTraits(c.x, c.y, c.seed);
        for (int j = 0; j < 6; ++j)
            traitsNow[j] += (target[j] - traitsNow[j]) * traitGlide;
    }
    ++tickCount;

    wobblePhase += (4.0 * static_cast<double>(smoothed.motion) + 0.06) * twoPi / sampleRate;
    if (wobblePhase > twoPi)
        wobblePhase -= twoPi;
}

inline std::pair<float, float> Engine::echo(float sumL, float sumR) noexcept
{
    if (leftDelay.empty())
        return { 0.0f, 0.0f };

    const std::size_t n = leftDelay.size();
    const std::size_t w = writeIndex;
    const float a = leftDelay[(n - leftTap + w) % n];
    const float b = rightDelay[(n - rightTap + w) % n];
    leftDelay[w] = 0.52f * b + sumL;
    rightDelay[w] = 0.52f * a + sumR;
    writeIndex = (w + 1) % n;

    const float dry = 1.0f - 0.25f * smoothed.space;
    const float wet = 0.8f * smoothed.space;
    const float gain = smoothed.gain;
    return { std::tanh((wet * a + dry * sumL) * gain), std::tanh((wet * b + dry * sumR) * gain) };
}

} // namespace kel::legacy
