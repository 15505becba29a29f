#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "Controls.h"
#include "DcBlocker.h"
#include "EngineCaches.h"
#include "Effects.h"
#include "Genome.h"
#include "PatternPlayer.h"
#include "SimdPath.h"
#include "Tuning.h"
#include "TuningMessages.h"
#include "VoiceFields.h"
#include "VoiceLanes.h"

namespace kel::synth
{

// The current sound engine: twelve note voices plus the audition voice, the
// per-channel sustain and bend tables, the gliding controls and genome with
// the coefficients derived from them, the step state of the pattern player,
// the pattern clock and the effects chain.
//
// Audio thread only. Nothing here allocates, locks or logs. renderSegment()
// plays a run of output samples: per sample glide(w), the pattern player,
// every sounding voice (side by side in SIMD lanes), panning, the effects
// chain and the output saturation. render() advances one voice alone by one
// sample, for tests and tools that drive the steps themselves.
class Engine
{
public:
    static constexpr int voiceCount = 13;     // voices 0..11 play MIDI notes
    static constexpr int playableVoices = 12;
    static constexpr int auditionVoice = 12;  // played on channel 17
    static constexpr int auditionChannel = 17;
    static constexpr int auditionNote = 60;
    static constexpr float auditionVelocity = 0.75f;
    static constexpr int channelCount = 16;

    // One voice. A default-constructed Voice is the reset voice:
    //   note -1 (free), channel 1, frequency 440 Hz, stepRatio 1, random 1,
    //   and every other field 0 (stage 0 = attack, gate off, env 0, velocity 0,
    //   all phases, feedback, ladder and filter states 0, age 0).
    struct Voice
    {
        // What rendering carries from sample to sample, and what it reads
        // fixed: the lists in VoiceFields.h (note -1 free, stage 0 attack,
        // phases 0, stepRatio 1, random 1 (never 0), frequency 440 Hz, ...).
#define KELVATRO_VOICE_FIELD(type, name, count, reset) \
    voice::VoiceField<type, count> name = voice::voiceFieldReset<type, count>(reset);
        KELVATRO_VOICE_RENDERED(KELVATRO_VOICE_FIELD)
        KELVATRO_VOICE_FIXED(KELVATRO_VOICE_FIELD)
#undef KELVATRO_VOICE_FIELD
        int channel = 1;         // MIDI channel 1..16, 17 for the audition voice
        bool gate = false;       // key (or audition request) held
        std::uint64_t age = 0;   // voiceCounter when the voice started
        double releasedBend = 0.0; // > 0: the bend ratio kept from the note-off instead of the channel's
    };

    enum Stage : int
    {
        attack = 0,
        decay = 1,
        sustainStage = 2,
        release = 3
    };

    // Assumes 48 kHz and the record defaults until prepare() and snap() run.
    Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Sets sampleRate (the caller limits it to [8000, 192000]; anything else
    // is limited here too, NaN taken as 48000), the two glide coefficients
    // and the DC blockers' corner. Does not touch voices or the effects chain.
    void prepare(double sampleRate) noexcept;
    // Sizes and clears the effects chain's lines for the rate (limited to
    // 8000..192000 Hz). Allocates.
    void prepareEffects(double sampleRate) { effectChain.prepare(sampleRate); }

    // Takes the controls at once: live controls, engine kind, genome, then a
    // coefficient refresh. The next glide refreshes again.
    void snap(const sound::Controls& c) noexcept;

    // Moves one sample toward the wheel-routed controls w; every 32nd call
    // recomputes the genome target, glides the genome and refreshes the
    // coefficients. Advances the drift and vibrato phases.
    void glide(const sound::Controls& w) noexcept
    {
        bool settled = false;
        glide(w, settled);
    }
    // The same for the samples of a run toward one unchanging w. `settled`
    // starts false for the run; it turns true once a sample's step leaves the
    // live controls as they were, after which their steps are left out (they
    // would change nothing). Returns whether the live controls or genome may
    // have moved in this sample.
    bool glide(const sound::Controls& w, bool& settled) noexcept;

    // Advances one voice (note >= 0) by one output sample and returns its mono
    // sample. A released voice whose level falls below the end threshold
    // becomes free (note -1) and returns exactly 0 without advancing. Gives
    // the same bits as the same voice rendered by renderSegment().
    float render(Voice& v) noexcept;

    // Renders `count` stereo output samples toward the wheel-routed controls
    // w into left and right. The caller splits its block at MIDI events, so a
    // segment sees no note or controller changes.
    void renderSegment(const sound::Controls& w, float* left, float* right, int count) noexcept;

    // Recomputes fmRatio ... formantHigh from liveControls and liveGenome.
    void refreshCoefficients() noexcept;

    // --- Voice handling for the processor -------------------------------

    // Held: note >= 0 and the gate is on, or the voice's channel (1..16) has
    // its sustain pedal down. The audition voice is held only by its gate.
    bool isHeld(const Voice& v) const noexcept;
    // A held voice at a pattern step's trigger. Legato brings back only a
    // voice that the closed gate released, from the level it has fallen to;
    // otherwise the envelope starts again from 0. (Stage and level of a voice
    // or of a lane.)
    template <typename StageValue>
    static void retrigger(bool slide, StageValue& stage, float& env) noexcept
    {
        if (!slide)
            env = 0.0f;
        if (!slide || stage == release)
            stage = attack;
    }
    bool anyVoiceHeld() const noexcept; // over all 13 voices

    // Slot for a new MIDI note among voices 0..11: the first free one, else
    // the one started longest ago (smallest age).
    int voiceForNewNote() const noexcept;

    // Starts v afresh (all fields reset first, a stolen voice is cut off):
    // note, channel, gate on, stepRatio 1, velocity clamped to [0, 1],
    // frequency 440 * 2^((note - 69) / 12) (the tuning's frequency of the key
    // once a tuning is set), age = ++voiceCounter and the
    // noise state ((note + 1) * 747796405 + age * 2891336453) mod 2^32, or 1.
    // velocity is the 0..1 value (MIDI velocity / 127).
    void startVoice(Voice& v, int note, int channel, float velocity) noexcept;

    // Note on: startVoice on voiceForNewNote(). Returns the voice's index,
    // or -1 for a key the tuning leaves unmapped (no voice starts).
    // Restarting the free pattern clock beforehand is the caller's business.
    int startNote(int note, int channel, float velocity) noexcept;

    // Note off: clears the gate of every playable voice (0..11) playing this
    // note on this channel. The audition voice is never matched.
    void releaseNote(int note, int channel) noexcept;

    // Starts the audition voice: note 60, channel 17, velocity 0.75.
    void startAudition() noexcept;

    // All 13 voices back to their reset state.
    void resetVoices() noexcept;

    // --- The pattern player ------------------------------------------------

    // The player's clock for the rest of a block (see PatternPlayer::setupClock).
    void setupClock(const player::HostPosition& host, int sampleIndex, int blockLength, double hostSampleRate,
                    const sound::Controls& c) noexcept
    {
        player.setupClock(host, sampleIndex, blockLength, hostSampleRate, c);
    }
    // Starts the free-running figure again from step 0, which triggers at once.
    void restartFreeClock() noexcept { player.restartFreeClock(); }
    // True when no voice is held and the clock is not locked to the host: a
    // note starting now restarts the free-running figure.
    bool shouldRestartFreeClock() const noexcept;
    // Call before starting a voice for a note on or the audition.
    void restartFreeClockIfIdle() noexcept;
    // One sample of the player, after glide and before the voices render:
    // the step for this sample, then its trigger applied to the held voices.
    void advancePattern(const sound::Controls& w) noexcept
    {
        advanceStep(w);
        applyStepTrigger();
    }
    void advanceStep(const sound::Controls& w) noexcept { stepState = player.advance(w, rate); }
    void applyStepTrigger() noexcept;
    // The clock and the step back to their reset values ("no pattern").
    void resetPattern() noexcept;
    // The step the voices play now, and the player's clock.
    const player::StepState& step() const noexcept { return stepState; }
    const player::PatternClock& clock() const noexcept { return player.clock(); }

    // The engine's part of a full or note reset: voices, sustain off, bends
    // centred, effect tails and DC blockers cleared, pattern clock and step state reset,
    // voiceCounter, drift and vibrato phases and glideCounter 0.
    void resetSound() noexcept;

    // Renders with `path` from now on, or with the fastest slower path when
    // this processor or this build lacks it; returns the path taken. A new
    // engine takes the fastest path the processor has. Every path gives the
    // same bits.
    dsp::SimdPath useSimdPath(dsp::SimdPath path) noexcept;
    dsp::SimdPath simdPath() const noexcept { return simd; }

    // --- Controllers and set-up -------------------------------------------

    // The frequency of every key from now on. Sounding voices keep theirs;
    // a twelve-tone equal temperament table plays exactly as no tuning.
    void setTuning(const tuning::TuningTable& table) noexcept
    {
        tuning = table;
        tunedStepsKnown = false;
    }
    const tuning::TuningTable& tuningTable() const noexcept { return tuning; }
    // A MIDI Tuning Standard change: the table, and the sounding voices on
    // the keys it retuned. Returns those keys.
    std::bitset<tuning::keyCount> retune(const tuning::TuningChange& change) noexcept;
    // The frequency a voice on this key starts at.
    double keyFrequency(int note) const noexcept;

    // Sustain pedal and pitch bend (a frequency ratio) of channel index
    // 0..15 (MIDI channel 1..16).
    void setSustain(int channelIndex, bool down) noexcept { sustainDown[static_cast<std::size_t>(channelIndex)] = down; }
    void setBend(int channelIndex, float ratio) noexcept { bends[static_cast<std::size_t>(channelIndex)] = ratio; }

    // Per-note expression. The pressure (0..1) of the held voices of a
    // channel (and of one key of it where note >= 0); the voices glide to it.
    void setPressure(int channel, int note, float amount) noexcept;
    // The timbre (-1..1, 0 at the centre) of the held voices of a channel.
    void setTimbre(int channel, float amount) noexcept;
    // Voice i's pressure and timbre from its first sample, without a glide
    // (nothing for i < 0, a note that started no voice).
    void startExpression(int i, float pressure, float timbre) noexcept;
    // Releases a note like releaseNote, each voice keeping its channel's bend
    // of that moment for its release.
    void releaseNoteKeepingBend(int note, int channel) noexcept;
    // Lets go of the audition voice (its gate closes; it releases).
    void releaseAudition() noexcept { voiceTable[auditionVoice].gate = false; }
    // Which engine the instrument plays: 1 this one, 0 the legacy one (set
    // by snap too).
    void useKind(int kind) noexcept { kindSelected = kind; }
    // The DC blockers at the very end, on by default; tests switch them off
    // to compare with and without.
    void setDcBlocking(bool on) noexcept { dcBlockingOn = on; }
    // render() on voice i of the engine.
    float renderVoice(int i) noexcept { return render(voiceTable[static_cast<std::size_t>(i)]); }

    // --- What the engine shows, read-only -----------------------------------

    const std::array<Voice, voiceCount>& voices() const noexcept { return voiceTable; }
    bool sustained(int channelIndex) const noexcept { return sustainDown[static_cast<std::size_t>(channelIndex)]; }
    float bendRatio(int channelIndex) const noexcept { return bends[static_cast<std::size_t>(channelIndex)]; }
    int kind() const noexcept { return kindSelected; }
    const sound::Controls& liveControls() const noexcept { return controlsNow; }
    const sound::Genome& liveGenome() const noexcept { return genomeNow; }
    const sound::Genome& genomeTarget() const noexcept { return genomeGoal; }
    const fx::Effects& effects() const noexcept { return effectChain; }
    double sampleRate() const noexcept { return rate; }
    float glideCoefficient() const noexcept { return glideCoef; }
    float genomeCoefficient() const noexcept { return genomeCoef; }
    int glideCounter() const noexcept { return glideCount; }
    double driftPhase() const noexcept { return drift; }
    std::uint64_t voiceCounter() const noexcept { return voicesStarted; }
    float attackCoef() const noexcept { return coef.attack; }
    float releaseFactor() const noexcept { return coef.release; }

    // The rendering steps, for the SIMD kernels of renderSegment and render
    // (EngineSteps.h).
    struct Steps;
    // What tests set up by hand (a voice, the step, the glide counter); only
    // the tests define it (tests/engine/by_hand.h).
    struct ByHand;

private:
    // --- Rendering steps (used by renderSegment and render) ----------------

    // The voices into the lanes, with their hold and bend for the segment,
    // and the pan gains of voices whose note changed.
    void gatherLanes() noexcept;
    // The bend ratio a voice renders with: its own from the note-off where
    // kept, else its channel's, 1 off-channel.
    double bendOf(const Voice& v) const noexcept;
    // What rendering changed, from the lanes back into the voices.
    void scatterLanes() noexcept;
    // v alone in lane 0, every other lane free.
    void loadSingleLane(const Voice& v) noexcept;
    void storeLane(int lane, Voice& v) const noexcept;
    // True while a voice in the lanes sounds (note >= 0).
    bool anyLaneSounds() const noexcept
    {
        for (int i = 0; i < voiceCount; ++i)
            if (lanes.note[static_cast<std::size_t>(i)] >= 0)
                return true;
        return false;
    }
    // A pattern step's trigger applied to the held voices in the lanes.
    void retriggerLanes() noexcept;
    // What every voice reads in the current sample. Worked out again only
    // when the controls, the coefficients or the pattern step changed; the
    // drift, vibrato and tremolo phases every time. With liveMoved false the
    // caller knows that the live controls, the genome, the coefficients and
    // the rate are as they were at the last call, and only the step is
    // compared.
    const voice::SampleConstants& sampleConstants(bool liveMoved) noexcept;
    // Each lane's step pitch ratio in the tuning (lanes.stepTarget), worked
    // out again only for a new note, step offset or tuning.
    void updateTunedSteps() noexcept;
    // Mixes the voices' samples (one per lane, in voice order) to stereo.
    std::pair<float, float> mixVoices(const float* voiceSamples) noexcept;

    // --- State --------------------------------------------------------------

    std::array<Voice, voiceCount> voiceTable {};
    std::array<bool, channelCount> sustainDown {};
    std::array<float, channelCount> bends {};

    fx::Effects effectChain;
    // The very last step: the DC offset out of each output channel. Tests
    // switch it off to compare with and without it.
    std::array<dsp::DcBlocker, 2> dcBlockerPair {};
    bool dcBlockingOn = true;
    // Some voice has had pressure or timbre since the voices were reset: until
    // then the voices skip the expression's glide, tilt and drive (all at rest).
    bool expressionSeen = false;

    sound::Controls controlsNow {};
    sound::Genome genomeNow {};
    sound::Genome genomeGoal {};

    double rate = 48000.0;
    float glideCoef = 0.0f;
    float genomeCoef = 0.0f;
    int glideCount = 0;             // wraps at 2^30, a multiple of 32
    double drift = 0.0;
    double vibrato = 0.0;
    std::uint64_t voicesStarted = 0;
    int kindSelected = 1;

    // Derived every 32 samples by refreshCoefficients().
    Coefficients coef {};

    // The voices while a segment renders.
    voice::VoiceLanes lanes {};

    // Pan gains of each voice, worked out for its note and the spread (from
    // gene 15) they were computed with.
    std::array<float, voiceCount> panLeft {};
    std::array<float, voiceCount> panRight {};
    std::array<int, voiceCount> panNote {};
    float panSpread = -1.0f;

    // What the genome target, the coefficients and the sample constants were
    // last worked out from.
    sound::GenomeInputs genomeSource {};
    sound::SectorCores sectorCores = sound::SectorCores::of(0); // of genomeSource.seed once known
    bool genomeSourceKnown = false;
    CoefficientInputs coefficientSource {};
    SampleInputs constantsSource {};

    player::PatternPlayer player {};
    player::StepState stepState {}; // what the player answered for the current sample
    tuning::TuningTable tuning;     // the frequency of every key

    // In a tuning, lanes.stepTarget of each lane is the step's pitch ratio
    // for the lane's note tunedStepNote and the offset tunedStepOffset;
    // worked out again when either or the tuning changes.
    std::array<int, voiceCount> tunedStepNote {};
    int tunedStepOffset = 0;
    bool tunedStepsKnown = false;

    dsp::SimdPath simd = dsp::SimdPath::scalar;
    unsigned coefficientRevision = 0; // counts refreshCoefficients() calls
    voice::SampleConstants constants {};
};

} // namespace kel::synth
