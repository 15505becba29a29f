// The steps around the voices' lanes: moving voices in and out, the values
// every voice reads in a sample, and the mix after them.

#include "Engine.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "Expression.h"
#include "MathKernels.h"

namespace kel::synth
{

namespace
{

constexpr int chordIntervals[3][3] = { { 3, 7, 12 }, { 5, 7, 12 }, { 4, 7, 10 } };

// Frequency ratios of 0..12 semitones, for the chord oscillators.
const std::array<double, 13> semitoneRatios = [] {
    // Entry i is 2^(i/12). For example, entry 12 is exactly 2 and entry 7 is about 1.498. It is
    // computed once at static initialisation, so no sample pays for it.
    std::array<double, 13> r {};
    for (int i = 0; i < 13; ++i)
        r[static_cast<std::size_t>(i)] = dsp::math::exp2(static_cast<double>(i) / 12.0);
    return r;
}();

} // namespace

// Copies back only the fields in the rendered list. The fixed fields that loadLane also writes are
// inputs the kernel never changes, so they are not read back. The method is const because it
// writes into v, not into the lanes.
void Engine::storeLane(int lane, Voice& v) const noexcept
{
    const auto i = static_cast<std::size_t>(lane);
#define KELVATRO_TAKE_FIELD(type, name, count, reset) voice::VoiceLanes::take(lanes.name, i, v.name);
    KELVATRO_VOICE_RENDERED(KELVATRO_TAKE_FIELD)
#undef KELVATRO_TAKE_FIELD
}

namespace
{

// Fills lane i from a voice and adds values the kernel derives from it. ladderTanh caches the tanh
// of ladder stages 0..2, which Ladders::Step expects to match the stages. noteTurns gives each
// note its own drift phase.
void loadLane(voice::VoiceLanes& L, std::size_t i, const Engine::Voice& v, bool held, double bend) noexcept
{
#define KELVATRO_PUT_FIELD(type, name, count, reset) voice::VoiceLanes::put(L.name, i, v.name);
    KELVATRO_VOICE_RENDERED(KELVATRO_PUT_FIELD)
    KELVATRO_VOICE_FIXED(KELVATRO_PUT_FIELD)
#undef KELVATRO_PUT_FIELD
    for (std::size_t j = 0; j < 3; ++j)
        L.ladderTanh[j][i] = dsp::math::tanhNear(v.ladder[j]);
    L.bend[i] = bend;
    const double noteTurns = static_cast<double>(v.note) / dsp::math::twoPi;
    // This is the fractional part of note / 2π, which keeps the value in [0, 1) so it holds its
    // precision as a float. For note 60: 60 / 6.283 = 9.549, which gives 0.549.
    L.noteTurns[i] = static_cast<float>(noteTurns - std::floor(noteTurns));
    // -1 sets every bit, so the value can be used directly as a lane mask. RenderFront only tests
    // whether it is non-zero.
    L.held[i] = held ? -1 : 0;
}

const Engine::Voice freeVoice {};

void freeLane(voice::VoiceLanes& L, std::size_t i) noexcept
{
    // A free lane takes the default voice's values, a neutral bend of 1 and no hold. Its SIMD
    // group then reads settled values instead of leftovers from a voice that has gone.
    loadLane(L, i, freeVoice, false, 1.0);
}

} // namespace

namespace
{

// The pitch ratio of the key `offset` keys from `note` to the note's own key:
// 1 when either key is unmapped or off the keyboard.
float tunedStepRatio(const tuning::TuningTable& tuning, int note, int offset) noexcept
{
    const int key = note + offset;
    if (!tuning.isMapped(note) || !tuning.isMapped(key))
        return 1.0f;
    return static_cast<float>(tuning.frequency(key) / tuning.frequency(note));
}

} // namespace

void Engine::updateTunedSteps() noexcept
{
    // Every lane is recomputed the first time and whenever the step offset changes. Otherwise only
    // lanes whose note differs from the cached tunedStepNote are redone, so unchanged voices skip
    // the tuning lookups.
    const bool all = !tunedStepsKnown || stepState.offset != tunedStepOffset;
    tunedStepsKnown = true;
    tunedStepOffset = stepState.offset;
    for (std::size_t i = 0; i < voiceTable.size(); ++i)
    {
        const int note = lanes.note[i]; // -1 once the voice has died
        if (all || note != tunedStepNote[i])
        {
            tunedStepNote[i] = note;
            lanes.stepTarget[i] = tunedStepRatio(tuning, note, stepState.offset);
        }
    }
}

double Engine::bendOf(const Voice& v) const noexcept
{
    // A positive releasedBend overrides the channel's live bend.
    if (v.releasedBend > 0.0)
        return v.releasedBend;
    // Channels are numbered from 1. A channel outside 1..channelCount gets the neutral bend of 1.
    const bool onChannel = v.channel >= 1 && v.channel <= channelCount;
    return onChannel ? static_cast<double>(bends[static_cast<std::size_t>(v.channel - 1)]) : 1.0;
}

void Engine::gatherLanes() noexcept
{
    for (std::size_t i = 0; i < voiceTable.size(); ++i)
    {
        const Voice& v = voiceTable[i];
        loadLane(lanes, i, v, isHeld(v), bendOf(v));
        // mixVoices recomputes the pans whenever the current spread differs from panSpread. The -1
        // forces that when a lane's note no longer matches the note its pan was computed for.
        if (v.note >= 0 && v.note != panNote[i])
            panSpread = -1.0f; // worked out again before the next mix
    }
    // Lanes past the voice table up to the lane capacity are freed, so full SIMD groups never
    // compute with stale data.
    for (std::size_t i = voiceTable.size(); i < static_cast<std::size_t>(voice::VoiceLanes::capacity); ++i)
        freeLane(lanes, i);
}

void Engine::scatterLanes() noexcept
{
    // Pairs with gatherLanes around a rendered segment. Only the rendered fields return to the
    // voices.
    for (std::size_t i = 0; i < voiceTable.size(); ++i)
        storeLane(static_cast<int>(i), voiceTable[i]);
}

void Engine::loadSingleLane(const Voice& v) noexcept
{
    // The voice always goes in lane 0. The other lanes are freed, so the group that holds lane 0
    // has no other sounding lanes.
    loadLane(lanes, 0, v, isHeld(v), bendOf(v));
    for (std::size_t i = 1; i < static_cast<std::size_t>(voice::VoiceLanes::capacity); ++i)
        freeLane(lanes, i);
}

void Engine::retriggerLanes() noexcept
{
    // Retriggering needs all three conditions: the step pattern is active, the step triggers, and
    // the gate is open. Only lanes with a note and a hold are retriggered.
    if (!(stepState.active && stepState.trigger && stepState.gateOpen))
        return;
    voice::VoiceLanes& L = lanes;
    for (std::size_t i = 0; i < voiceTable.size(); ++i)
    {
        if (L.note[i] >= 0 && L.held[i] != 0)
            retrigger(stepState.slide, L.stage[i], L.env[i]);
    }
}

SampleInputs SampleInputs::of(const sound::Controls& from, const player::StepState& step, double rate, unsigned revision) noexcept
{
    SampleInputs in;
    KELVATRO_SAMPLE_CONTROLS(KELVATRO_TAKE_INPUT)
    in.step = step;
    in.rate = rate;
    in.revision = revision;
    return in;
}

bool SampleInputs::operator==(const SampleInputs& o) const noexcept
{
    // The comparison covers every field the control macro lists, plus the step, the sample rate
    // and the coefficient revision.
    return KELVATRO_SAMPLE_CONTROLS(KELVATRO_SAME_INPUT) step == o.step && rate == o.rate && revision == o.revision;
}

void workOutSampleConstants(const SampleInputs& in, const sound::Genome& g, const Coefficients& co,
                            voice::SampleConstants& k) noexcept
{
    const SampleInputs& ctl = in;
    const player::StepState& stepState = in.step;
    const double rate = in.rate;
    // The reset also clears the fields that change every sample. sampleConstants sets those again
    // after this returns.
    k = voice::SampleConstants {};

    k.attackCoef = co.attack;
    k.decayCoef = co.decay;
    k.releaseFactor = co.release;
    k.sustainLevel = g[sound::gene::sustain];
    k.stepGateClosed = stepState.active && !stepState.gateOpen;

    k.driftDepth = 0.004 * static_cast<double>(ctl.motion);
    // Each output sample runs two passes, so one pass advances the phase by f / (2·rate). At 48000
    // Hz, 440 Hz gives about 0.00458 turns per pass.
    k.incrementPerHz = 1.0 / (2.0 * rate);
    k.stepActive = stepState.active;
    k.stepMoves = stepState.gateOpen;
    k.stepSlide = stepState.slide;
    // A step offset of 7 gives 2^(7/12), about 1.498. When the step pattern is off, the ratio
    // stays 1.
    k.stepTarget = stepState.active ? dsp::math::exp2(static_cast<float>(stepState.offset) / 12.0f) : 1.0f;
    k.weirdOn = ctl.weird > 0.0f;
    const double weird = ctl.weird;
    // The depth grows with the square of weird, so weird 0.5 gives 0.14·0.25 = 0.035.
    k.weirdDepth = 0.14 * (weird * weird);
    k.weirdTurns = 7.0 * static_cast<double>(g[sound::gene::formant]) / dsp::math::twoPi;

    k.acidOn = ctl.acid > 0.0f;
    const double matter = ctl.matter;
    // With matter 1 and accent 1 the scale is 4270·1.15 ≈ 4910. With matter 0 and accent 0 it
    // falls to 70·0.7 = 49.
    k.acidCutoffScale = static_cast<float>((4200.0 * (matter * matter) + 70.0)
                                           * (0.7 + 0.45 * static_cast<double>(stepState.accent)));
    k.acidMaxCutoff = static_cast<float>(0.25 * rate);
    k.acidDrive = 3.0f * ctl.alien + 1.4f;
    k.acidResonance = 3.75f * g[sound::gene::resonance];
    k.acidOutput = 1.8f + g[sound::gene::resonance];
    k.acid = ctl.acid;
    k.acidCoefficientPerHz = static_cast<float>(dsp::math::pi / rate);

    k.fmRatio = co.fmRatio;
    k.detuneRatio = co.detuneRatio;
    k.ringRatio = static_cast<double>(7.0f * g[sound::gene::fmRatio] + 1.5f);
    k.fmIndex = co.fmIndex;
    k.weirdFeedback = 7.0f * ctl.weird;
    k.sawDetuneMix = 0.45f * g[sound::gene::detune];
    k.pulseWidth = 0.14f + 0.65f * g[sound::gene::pulseShape];
    k.oscillatorLevel[0] = g[sound::gene::fmLevel];
    k.oscillatorLevel[1] = g[sound::gene::sawLevel];
    k.oscillatorLevel[2] = g[sound::gene::pulseLevel];
    k.noiseLevel = 0.75f * g[sound::gene::noiseLevel];
    // The 0.65 floor caps the normaliser at about 1.54, even when every level is 0.
    k.inverseMixNorm = 1.0f / std::max(g[sound::gene::fmLevel] + g[sound::gene::sawLevel] + g[sound::gene::pulseLevel] + k.noiseLevel, 0.65f);
    k.chord = ctl.chord > 0 ? ctl.chord : 0;
    // A chord of 0 or less turns the chord off but still clamps to row 0, so chordRatio always
    // holds valid ratios.
    const int* intervals = chordIntervals[std::min(std::max(ctl.chord, 1), 3) - 1];
    for (std::size_t j = 0; j < 3; ++j)
        k.chordRatio[j] = semitoneRatios[static_cast<std::size_t>(intervals[j])];
    k.chordFm = 0.3f * co.fmIndex;
    k.subLevel = 0.12f * (1.0f - g[sound::gene::pulseShape]);
    k.foldAmount = (0.25f + 0.65f * ctl.alien) * g[sound::gene::fold];
    k.foldDrive = co.foldDrive;
    k.ringAlien = 0.35f + 0.65f * ctl.alien;
    k.ringGene = g[sound::gene::ring];
    k.morph = 2.0f * g[sound::gene::pulseShape];
    k.formantGene = g[sound::gene::formantAmount];
    k.accent = stepState.active ? stepState.accent : 1.0f;
    // Pressure glides with a time constant of 5 ms.
    k.pressureCoef = static_cast<float>(1.0 - std::exp(-1.0 / (0.005 * rate)));
    const sound::ExpressionDepths x = sound::ExpressionDepths::of(ctl.pressureRoute, ctl.pressureDepth, ctl.timbreRoute, ctl.timbreDepth);
    k.pressureLevel = x.pressureTo(sound::ExpressionDestination::level);
    k.timbreLevel = x.timbreTo(sound::ExpressionDestination::level);
    k.pressureTone = x.pressureTo(sound::ExpressionDestination::tone);
    k.timbreTone = x.timbreTo(sound::ExpressionDestination::tone);
    k.pressureAlien = x.pressureTo(sound::ExpressionDestination::alien);
    k.timbreAlien = x.timbreTo(sound::ExpressionDestination::alien);
    k.toneOn = k.pressureTone != 0.0f || k.timbreTone != 0.0f;
    k.alienOn = k.pressureAlien != 0.0f || k.timbreAlien != 0.0f;
    // A corner of 700 Hz: the tilt brightens or darkens what lies above it.
    k.toneLowCoef = static_cast<float>(1.0 - std::exp(-dsp::math::twoPi * 700.0 / (2.0 * rate)));
}

const voice::SampleConstants& Engine::sampleConstants(bool liveMoved) noexcept
{
    const sound::Controls& ctl = controlsNow;
    // The full input record is built only when the live controls moved or the step changed. The
    // comparison after that skips the rebuild if the inputs came back identical.
    if (liveMoved || !(stepState == constantsSource.step))
    {
        const SampleInputs source = SampleInputs::of(ctl, stepState, rate, coefficientRevision);
        if (!(source == constantsSource))
        {
            constantsSource = source;
            workOutSampleConstants(source, genomeNow, coef, constants);
        }
    }

    // What moves every sample.
    voice::SampleConstants& k = constants;
    const double driftTurns = drift / dsp::math::twoPi;
    k.driftTurns = static_cast<float>(driftTurns - std::floor(driftTurns));
    k.vibratoFactor = 1.0;
    if (ctl.vibrato > 0.0f)
        k.vibratoFactor = dsp::math::exp2(static_cast<double>(ctl.vibrato)
                                     * static_cast<double>(dsp::math::sin(static_cast<float>(vibrato))) * 0.5 / 12.0);
    // The tremolo runs at 1 to 10 times the drift rate, depending on the drift gene.
    const float tr = dsp::math::sinTurns((9.0f * genomeNow[sound::gene::drift] + 1.0f) * static_cast<float>(drift)
                                    * dsp::math::inverseTwoPiF);
    // The tremolo moves between 1 and 1 − tremoloDepth.
    k.tremolo = 1.0f - (0.5f * tr + 0.5f) * coef.tremoloDepth;
    k.expressionOn = expressionSeen;
    // Per-lane tuned targets are used only for a non-equal tuning while steps are active.
    // Otherwise every lane uses the single stepTarget.
    k.stepTuned = !tuning.equalTemperament && k.stepActive;
    if (k.stepTuned)
        updateTunedSteps();
    return k;
}

std::pair<float, float> Engine::mixVoices(const float* voiceSamples) noexcept
{
    // The pans are recomputed only when this spread changes or after gatherLanes has invalidated
    // panSpread.
    const float spread = 5.3f * genomeNow[sound::gene::detune];
    if (spread != panSpread)
    {
        panSpread = spread;
        for (std::size_t i = 0; i < voiceTable.size(); ++i)
        {
            const int note = lanes.note[i];
            panNote[i] = note;
            // A dead lane keeps its old pan. Its sample is 0 in any case, because RenderBack
            // writes zero for lanes that do not sound.
            if (note < 0)
                continue;
            // p stays within [0.17, 0.83], and left² + right² = 1 keeps the power constant. For
            // note 0 with spread 0, p is 0.5 and each side is about 0.707.
            const float p = dsp::math::sin(1.73f * static_cast<float>(note) + spread) * 0.33f + 0.5f;
            panLeft[i] = std::sqrt(1.0f - p);
            panRight[i] = std::sqrt(p);
        }
    }

    float l = 0.0f;
    float r = 0.0f;
    // Only the lanes of the voice table are summed. Freed lanes past it never reach the mix.
    for (std::size_t i = 0; i < voiceTable.size(); ++i)
    {
        l += panLeft[i] * voiceSamples[i];
        r += panRight[i] * voiceSamples[i];
    }
    return { l, r };
}

} // namespace kel::synth
