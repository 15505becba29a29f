#include "Engine.h"

#include <algorithm>
#include <cmath>

#include "Clamp.h"
#include "MathKernels.h"
#include "SampleRate.h"
#include "VoiceSlot.h"
#include "ParameterTable.h"

namespace kel::synth
{

namespace
{

using dsp::math::twoPi;
using dsp::math::piF;

// glideCounter wraps here; a multiple of 32, so the refresh cadence is kept.
constexpr int glideCounterWrap = 1 << 30;

// Zero-delay state-variable filter coefficients for cutoff fc at the doubled rate.
FilterCoefficients filterFor(float fc, float k, double sr) noexcept
{
    const float srF = static_cast<float>(sr);
    fc = std::max(fc, 30.0f);
    fc = std::min(fc, static_cast<float>(0.4 * sr));
    FilterCoefficients f;
    const float g = dsp::math::tan(piF * fc / (2.0f * srF));
    f.k = k;
    f.a1 = 1.0f / (1.0f + g * (g + k));
    f.a2 = g * f.a1;
    f.a3 = g * f.a2;
    return f;
}

} // namespace

Engine::Engine()
{
    bends.fill(1.0f);
    panNote.fill(-1);
    useSimdPath(dsp::startupSimdPath());
    prepare(48000.0);
    refreshCoefficients();
}

void Engine::prepare(double sr) noexcept
{
    // The caller limits the rate already; a stray 0 or NaN must not reach the
    // coefficient formulas, which divide by it.
    sr = dsp::limitSampleRate(sr);
    rate = sr;
    glideCoef = static_cast<float>(1.0 - dsp::math::exp(-1.0 / (0.018 * sr)));
    genomeCoef = static_cast<float>(1.0 - dsp::math::exp(-32.0 / (0.022 * sr)));
    for (dsp::DcBlocker& b : dcBlockerPair)
        b.prepare(sr);
}

void Engine::snap(const sound::Controls& c) noexcept
{
    controlsNow = c;
    kindSelected = c.engine;
    genomeSource = sound::GenomeInputs::of(c);
    genomeSourceKnown = true;
    genomeGoal = sound::genome(c);
    genomeNow = genomeGoal;
    glideCount = 0;
    refreshCoefficients();
}

bool Engine::glide(const sound::Controls& w, bool& settled) noexcept
{
    const bool moved = !settled || glideCount % 32 == 0;
    if (!settled)
        settled = !sound::glideRecord(controlsNow, w, glideCoef);

    if (glideCount % 32 == 0)
    {
        // Both are pure: what was worked out from the same inputs stands.
        const sound::GenomeInputs source = sound::GenomeInputs::of(w);
        if (!genomeSourceKnown || source != genomeSource)
        {
            if (static_cast<std::uint32_t>(source.seed) != sectorCores.seed)
                sectorCores = sound::SectorCores::of(static_cast<std::uint32_t>(source.seed));
            genomeSource = source;
            genomeSourceKnown = true;
            genomeGoal = sound::genome(source, sectorCores);
        }
        for (int i = 0; i < sound::geneCount; ++i)
            genomeNow[i] += (genomeGoal[i] - genomeNow[i]) * genomeCoef;
        if (!(CoefficientInputs::of(controlsNow, genomeNow, rate) == coefficientSource))
            refreshCoefficients();
    }
    glideCount = (glideCount + 1) % glideCounterWrap;

    const double driftGene = genomeNow[sound::gene::drift];
    drift += twoPi * (7.5 * (driftGene * driftGene) + 0.08) / rate;
    if (drift > twoPi)
        drift -= twoPi;

    vibrato += 36.4424747816416 / rate;
    if (vibrato > twoPi)
        vibrato -= twoPi;
    return moved;
}

CoefficientInputs CoefficientInputs::of(const sound::Controls& from, const sound::Genome& genome, double rate) noexcept
{
    CoefficientInputs in;
    KELVATRO_COEFFICIENT_CONTROLS(KELVATRO_TAKE_INPUT)
    in.genome = genome;
    in.rate = rate;
    return in;
}

bool CoefficientInputs::operator==(const CoefficientInputs& o) const noexcept
{
    return KELVATRO_COEFFICIENT_CONTROLS(KELVATRO_SAME_INPUT) genome == o.genome && rate == o.rate;
}

Coefficients workOutCoefficients(const CoefficientInputs& in) noexcept
{
    const CoefficientInputs& ctl = in;
    const sound::Genome& g = in.genome;
    const double sr = in.rate;
    Coefficients co;
    co.fmRatio = dsp::math::exp2(5.0f * g[sound::gene::fmRatio] - 1.0f);
    co.fmIndex = (19.0f * ctl.alien + 4.0f) * (g[sound::gene::fmIndex] * g[sound::gene::fmIndex]);
    co.foldDrive = (7.0f * ctl.alien + 1.0f) * g[sound::gene::fold] + 1.0f;

    const float ta = (g[sound::gene::attack] * g[sound::gene::attack] * g[sound::gene::attack]) * (3.0f * (ctl.bloom * ctl.bloom) + 0.008f) + 0.001f;
    co.attack = static_cast<float>(1.0 - dsp::math::exp(-1.0 / (static_cast<double>(ta) * sr)));

    const float td = 1.6f * (g[sound::gene::decay] * g[sound::gene::decay]) + 0.025f;
    co.decay = static_cast<float>(1.0 - dsp::math::exp(-1.0 / (static_cast<double>(td) * sr)));

    const float tr = 0.022f + (3.4f * ctl.bloom + 0.12f) * (g[sound::gene::release] * g[sound::gene::release]);
    co.release = static_cast<float>(dsp::math::exp(-1.0 / (static_cast<double>(tr) * sr)));

    co.tremoloDepth = (0.7f * ctl.motion + 0.3f) * g[sound::gene::tremolo];
    co.detuneRatio = dsp::math::exp2((0.25f * g[sound::gene::detune] + 0.1f * ctl.motion) / 12.0f);

    const float toneCutoff = 65.0f * dsp::math::pow(240.0f, g[sound::gene::toneCutoff]) * dsp::math::exp2((ctl.matter - 0.45f) * 3.2f);
    co.toneFilter = filterFor(toneCutoff, 2.0f - 1.84f * dsp::clamp01(g[sound::gene::resonance]), sr);
    co.formantLow = filterFor(220.0f + 1100.0f * g[sound::gene::formant], 0.5648f, sr);
    co.formantHigh = filterFor(850.0f + 2600.0f * g[sound::gene::formant], 0.67519987f, sr);
    return co;
}

void Engine::refreshCoefficients() noexcept
{
    ++coefficientRevision;
    coefficientSource = CoefficientInputs::of(controlsNow, genomeNow, rate);
    coef = workOutCoefficients(coefficientSource);
}

bool Engine::isHeld(const Voice& v) const noexcept
{
    if (v.note < 0)
        return false;
    if (v.gate)
        return true;
    return v.channel >= 1 && v.channel <= channelCount && sustainDown[static_cast<std::size_t>(v.channel - 1)];
}

bool Engine::anyVoiceHeld() const noexcept
{
    for (const Voice& v : voiceTable)
        if (isHeld(v))
            return true;
    return false;
}

int Engine::voiceForNewNote() const noexcept
{
    return voice::voiceForNewNote(voiceTable, playableVoices);
}

void Engine::startVoice(Voice& v, int note, int channel, float velocity) noexcept
{
    v = Voice {};
    v.note = note;
    v.channel = channel;
    v.gate = true;
    v.stepRatio = 1.0f;
    v.velocity = dsp::clamp01(velocity);
    v.frequency = keyFrequency(note);
    voicesStarted += 1;
    v.age = voicesStarted;
    const std::uint32_t r = static_cast<std::uint32_t>(note + 1) * 747796405u
                            + static_cast<std::uint32_t>(v.age) * 2891336453u;
    v.random = r != 0 ? r : 1u;
}

double Engine::keyFrequency(int note) const noexcept
{
    if (tuning.equalTemperament || !tuning.isMapped(note))
        return 440.0 * dsp::math::exp2(static_cast<double>(note - 69) / 12.0);
    return tuning.frequency(note);
}

std::bitset<tuning::keyCount> Engine::retune(const tuning::TuningChange& change) noexcept
{
    const std::bitset<tuning::keyCount> keys = tuning::applyTuningChange(tuning, change);
    tunedStepsKnown = false;
    for (Voice& v : voiceTable)
        if (v.note >= 0 && v.note < tuning::keyCount && keys[static_cast<std::size_t>(v.note)] && tuning.isMapped(v.note))
            v.frequency = tuning.frequency(v.note);
    return keys;
}

int Engine::startNote(int note, int channel, float velocity) noexcept
{
    if (!tuning.isMapped(note))
        return -1;
    const int index = voiceForNewNote();
    startVoice(voiceTable[static_cast<std::size_t>(index)], note, channel, velocity);
    return index;
}

void Engine::releaseNote(int note, int channel) noexcept
{
    for (int i = 0; i < playableVoices; ++i)
    {
        Voice& v = voiceTable[static_cast<std::size_t>(i)];
        if (v.note == note && v.channel == channel)
            v.gate = false;
    }
}

void Engine::releaseNoteKeepingBend(int note, int channel) noexcept
{
    for (int i = 0; i < playableVoices; ++i)
    {
        Voice& v = voiceTable[static_cast<std::size_t>(i)];
        if (v.note == note && v.channel == channel && v.gate)
        {
            v.gate = false;
            v.releasedBend = static_cast<double>(bends[static_cast<std::size_t>(channel - 1)]);
        }
    }
}

void Engine::setPressure(int channel, int note, float amount) noexcept
{
    for (int i = 0; i < playableVoices; ++i)
    {
        Voice& v = voiceTable[static_cast<std::size_t>(i)];
        if (v.gate && v.channel == channel && (note < 0 || v.note == note))
        {
            v.pressure = dsp::clamp01(amount);
            expressionSeen = expressionSeen || v.pressure != 0.0f;
        }
    }
}

void Engine::setTimbre(int channel, float amount) noexcept
{
    for (int i = 0; i < playableVoices; ++i)
    {
        Voice& v = voiceTable[static_cast<std::size_t>(i)];
        if (v.gate && v.channel == channel)
        {
            v.timbre = dsp::clampSigned(amount);
            expressionSeen = expressionSeen || v.timbre != 0.0f;
        }
    }
}

void Engine::startExpression(int i, float pressure, float timbre) noexcept
{
    if (i < 0)
        return;
    Voice& v = voiceTable[static_cast<std::size_t>(i)];
    v.pressure = dsp::clamp01(pressure);
    v.pressureNow = v.pressure;
    v.timbre = dsp::clampSigned(timbre);
    v.timbreNow = v.timbre;
    expressionSeen = expressionSeen || v.pressure != 0.0f || v.timbre != 0.0f;
}

void Engine::startAudition() noexcept
{
    startVoice(voiceTable[auditionVoice], auditionNote, auditionChannel, auditionVelocity);
}

void Engine::resetVoices() noexcept
{
    for (Voice& v : voiceTable)
        v = Voice {};
    expressionSeen = false;
}

void Engine::resetPattern() noexcept
{
    player.reset();
    stepState = player::StepState {};
}

bool Engine::shouldRestartFreeClock() const noexcept
{
    return !player.clock().hostLocked && !anyVoiceHeld();
}

void Engine::restartFreeClockIfIdle() noexcept
{
    if (shouldRestartFreeClock())
        player.restartFreeClock();
}

void Engine::applyStepTrigger() noexcept
{
    if (!(stepState.active && stepState.trigger && stepState.gateOpen))
        return;

    for (auto& voice : voiceTable)
        if (isHeld(voice))
            retrigger(stepState.slide, voice.stage, voice.env);
}

void Engine::resetSound() noexcept
{
    resetVoices();
    sustainDown.fill(false);
    bends.fill(1.0f);
    effectChain.reset();
    for (dsp::DcBlocker& b : dcBlockerPair)
        b.reset();

    resetPattern();

    voicesStarted = 0;
    drift = 0.0;
    vibrato = 0.0;
    glideCount = 0;
}

} // namespace kel::synth
