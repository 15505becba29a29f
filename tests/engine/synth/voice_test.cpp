#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "Controls.h"
#include "Engine.h"
#include "engine/by_hand.h"

namespace
{

using Voice = kel::synth::Engine::Voice;

// A plain sound: a pure sine from the FM operator (index 0), no noise, no
// shaping, no formants, no tremolo, instant attack and decay, full sustain.
// At the galaxy centre the genome is exactly these genes.
kel::sound::Controls plainSound()
{
    kel::sound::Controls c;
    c.x = 0.5f;
    c.y = 0.5f;
    c.motion = 0.0f;
    c.weird = 0.0f;
    c.acid = 0.0f;
    c.vibrato = 0.0f;
    c.chord = 0;
    c.genes.fill(0.0f);
    c.genes[0] = 0.2f;  // FM operator only, at 0.2 / 0.65 so the output stays nearly linear
    c.genes[8] = 0.5f;  // tone cutoff near 1 kHz
    c.genes[13] = 1.0f; // sustain level
    c.genes[23] = 1.0f; // no sub oscillator
    return c;
}

struct VoiceFixture : ::testing::Test
{
    kel::synth::Engine engine;

    void load(const kel::sound::Controls& c, double sampleRate = 48000.0)
    {
        engine.prepare(sampleRate);
        engine.resetSound();
        engine.snap(c);
    }

    // Starts a note the way the processor does and returns its voice.
    const Voice& play(int note, int channel = 1, float velocity = 1.0f)
    {
        return engine.voices()[static_cast<std::size_t>(engine.startNote(note, channel, velocity))];
    }

    // Renders n samples, keeping the controls where they are: a voice of the
    // engine (const) or one of the test's own.
    template <typename V>
    std::vector<float> run(V& v, int n)
    {
        std::vector<float> out;
        out.reserve(static_cast<std::size_t>(n));
        const kel::sound::Controls w = engine.liveControls();
        for (int i = 0; i < n && v.note >= 0; ++i)
        {
            engine.glide(w);
            out.push_back(renderOne(engine, v));
        }
        return out;
    }

    static double rms(const std::vector<float>& s, std::size_t from)
    {
        double sum = 0.0;
        for (std::size_t i = from; i < s.size(); ++i)
            sum += static_cast<double>(s[i]) * s[i];
        return std::sqrt(sum / static_cast<double>(s.size() - from));
    }
};

// ---------------------------------------------------------------------------
// Voice start and reset

using VoiceStart = VoiceFixture;

TEST_F(VoiceStart, NoteFieldsAndAge)
{
    load(plainSound());
    const Voice& v = play(69, 3, 100.0f / 127.0f);
    EXPECT_EQ(v.note, 69);
    EXPECT_EQ(v.channel, 3);
    EXPECT_TRUE(v.gate);
    EXPECT_EQ(v.stage, kel::synth::Engine::attack);
    EXPECT_EQ(v.frequency, 440.0);
    EXPECT_EQ(v.age, 1u);
    EXPECT_EQ(engine.voiceCounter(), 1u);

    engine.startAudition();
    const Voice& a = engine.voices()[kel::synth::Engine::auditionVoice];
    EXPECT_EQ(a.note, 60);
    EXPECT_EQ(a.channel, 17);
    EXPECT_EQ(a.velocity, 0.75f);
    EXPECT_EQ(a.frequency, 261.6255653005986);
    EXPECT_EQ(a.age, 2u);
}

// Voices that start together must not share their noise: each note and each
// start gets its own state, never 0 (which the noise generator cannot leave),
// and the same events give the same states again.
TEST(VoiceNoise, EachNoteAndStartHasItsOwnReproducibleState)
{
    const auto states = [] {
        auto engine = std::make_unique<kel::synth::Engine>();
        std::vector<std::uint32_t> drawn;
        for (int round = 0; round < 8; ++round)
            for (int note = 0; note < 128; ++note)
            {
                Voice v;
                engine->startVoice(v, note, 1, 1.0f);
                drawn.push_back(v.random);
            }
        return drawn;
    };
    const std::vector<std::uint32_t> first = states();
    EXPECT_EQ(std::count(first.begin(), first.end(), 0u), 0);
    EXPECT_EQ(std::set<std::uint32_t>(first.begin(), first.end()).size(), first.size());
    EXPECT_EQ(states(), first);
}

TEST_F(VoiceStart, VelocityIsClampedAndStolenVoiceStartsAfresh)
{
    load(plainSound());
    EXPECT_EQ(play(60, 1, 1.7f).velocity, 1.0f);
    EXPECT_EQ(play(61, 1, -0.2f).velocity, 0.0f);

    // Fill the remaining ten voices, let them all run, then steal.
    for (int i = 0; i < 10; ++i)
        play(62 + i);
    for (int s = 0; s < 100; ++s)
        for (const Voice& v : engine.voices())
            if (v.note >= 0)
                renderOne(engine, v);
    const int first = engine.voiceForNewNote();
    EXPECT_EQ(first, 0); // the note started first
    const Voice& stolen = play(90);
    EXPECT_EQ(&stolen, &engine.voices()[0]);
    EXPECT_EQ(stolen.env, 0.0f);
    EXPECT_EQ(stolen.phase, 0.0);
    EXPECT_EQ(stolen.toneState[0], 0.0f);
    EXPECT_EQ(engine.voiceForNewNote(), 1); // then the next oldest
    EXPECT_EQ(engine.voices()[kel::synth::Engine::auditionVoice].note, -1); // never used for notes
}

TEST_F(VoiceStart, ReleaseNoteNeverMatchesTheAuditionVoice)
{
    load(plainSound());
    const Voice& a = play(60, 1);
    const Voice& b = play(60, 1);
    engine.startAudition();
    changeVoice(engine, kel::synth::Engine::auditionVoice, [](Voice& v) { v.channel = 1; }); // even on a matching channel
    engine.releaseNote(60, 1);
    EXPECT_FALSE(a.gate);
    EXPECT_FALSE(b.gate);
    EXPECT_TRUE(engine.voices()[kel::synth::Engine::auditionVoice].gate);
}

TEST_F(VoiceStart, ResetSoundRestoresTheResetState)
{
    load(plainSound());
    const Voice& v = play(50);
    run(v, 10);
    engine.setSustain(4, true);
    engine.setBend(2, 3.0f);
    changeStep(engine, [&](kel::player::StepState& s) { s.active = true; s.index = 5; });
    engine.resetSound();
    for (const Voice& r : engine.voices())
    {
        EXPECT_EQ(r.note, -1);
        EXPECT_EQ(r.channel, 1);
        EXPECT_EQ(r.frequency, 440.0);
        EXPECT_EQ(r.stepRatio, 1.0f);
        EXPECT_EQ(r.random, 1u);
        EXPECT_EQ(r.env, 0.0f);
        EXPECT_EQ(r.age, 0u);
    }
    EXPECT_FALSE(engine.sustained(4));
    EXPECT_EQ(engine.bendRatio(2), 1.0f);
    EXPECT_FALSE(engine.step().active);
    EXPECT_EQ(engine.step().index, -1);
    EXPECT_EQ(engine.voiceCounter(), 0u);
    EXPECT_EQ(engine.glideCounter(), 0);
    EXPECT_EQ(engine.driftPhase(), 0.0);
}

// ---------------------------------------------------------------------------
// Envelope

using VoiceEnvelope = VoiceFixture;

TEST_F(VoiceEnvelope, AttackDecaySustainWhileHeld)
{
    kel::sound::Controls c = plainSound();
    c.genes[11] = 0.3f;  // attack ~ 8 ms at bloom 0.45
    c.genes[12] = 0.1f;  // decay ~ 41 ms
    c.genes[13] = 0.4f;  // sustain level
    load(c);
    const Voice& v = play(57);

    int toDecay = -1;
    int toSustain = -1;
    float envAtDecay = 0.0f;
    float envAtSustain = 0.0f;
    const kel::sound::Controls w = engine.liveControls();
    for (int i = 0; i < 48000; ++i)
    {
        const int before = v.stage;
        engine.glide(w);
        renderOne(engine, v);
        if (before == kel::synth::Engine::attack && v.stage == kel::synth::Engine::decay)
        {
            toDecay = i;
            envAtDecay = v.env;
        }
        if (before == kel::synth::Engine::decay && v.stage == kel::synth::Engine::sustainStage)
        {
            toSustain = i;
            envAtSustain = v.env;
        }
    }
    ASSERT_GT(toDecay, 0);
    ASSERT_GT(toSustain, toDecay);
    EXPECT_GT(envAtDecay, 0.992f);
    EXPECT_LT(std::abs(envAtSustain - 0.4f), 0.0001f);
    EXPECT_EQ(v.stage, kel::synth::Engine::sustainStage);
    EXPECT_NEAR(v.env, 0.4f, 1e-5f);

    // Attack time constant Ta = 0.3^3 * (3 * 0.45^2 + 0.008) + 0.001 s (bloom
    // 0.45): the level passes 0.992 after about ln(1 / 0.008) time constants.
    // The decay then needs about ln(0.592 / 0.0001) of its own (Td = 41 ms).
    const double ta = 0.027 * (3.0 * 0.2025 + 0.008) + 0.001;
    EXPECT_NEAR(toDecay, std::log(1.0 / 0.008) * ta * 48000.0, 3.0);
    const double td = 1.6 * 0.01 + 0.025;
    // Near the target the float steps round, so allow a little slack.
    const double decaySamples = std::log(0.592 / 0.0001) * td * 48000.0;
    EXPECT_NEAR(toSustain - toDecay, decaySamples, 0.01 * decaySamples);
}

TEST_F(VoiceEnvelope, ReleaseTimeAndVoiceFreesItself)
{
    load(plainSound()); // g[14] = 0: release time constant 22 ms

    const Voice& v = play(64);
    run(v, 10000);
    ASSERT_NEAR(v.env, 1.0f, 1e-4f);
    changeVoice(engine, v, [&](Voice& x) { x.gate = false; });

    int samples = 0;
    const kel::sound::Controls w = engine.liveControls();
    Voice last;
    float out = 1.0f;
    while (v.note >= 0 && samples < 100000)
    {
        engine.glide(w);
        last = v;
        out = renderOne(engine, v);
        ++samples;
    }
    // 1 -> 0.000025 takes ln(40000) time constants of 22 ms.
    EXPECT_NEAR(samples, std::log(40000.0) * 0.022 * 48000.0, 2.0);
    EXPECT_EQ(v.stage, kel::synth::Engine::release);

    // On the freeing sample: exactly 0, note -1, nothing else advanced.
    EXPECT_EQ(out, 0.0f);
    EXPECT_EQ(v.note, -1);
    EXPECT_EQ(v.phase, last.phase);
    EXPECT_EQ(v.modPhase, last.modPhase);
    EXPECT_EQ(v.random, last.random);
    EXPECT_EQ(v.toneState, last.toneState);
    EXPECT_EQ(v.feedback, last.feedback);
    EXPECT_LT(v.env, 0.000025f);
}

TEST_F(VoiceEnvelope, SustainPedalHoldsOnlyItsOwnChannelVoices)
{
    load(plainSound());
    const Voice& onPedal = play(60, 2);
    const Voice& otherChannel = play(64, 3);
    run(onPedal, 500);
    engine.setSustain(1, true); // channel 2
    changeVoice(engine, onPedal, [&](Voice& x) { x.gate = false; });
    changeVoice(engine, otherChannel, [&](Voice& x) { x.gate = false; });
    run(onPedal, 5000);
    EXPECT_EQ(onPedal.note, 60);
    EXPECT_NE(onPedal.stage, kel::synth::Engine::release);
    EXPECT_TRUE(engine.isHeld(onPedal));
    EXPECT_FALSE(engine.isHeld(otherChannel));
}

TEST_F(VoiceEnvelope, ClosedStepGateReleasesButKeepsTheVoice)
{
    load(plainSound());
    const Voice& v = play(60);
    run(v, 500);
    changeStep(engine, [&](kel::player::StepState& s) { s.active = true; s.gateOpen = false; });
    run(v, 48000); // far beyond the point where a free release would end
    EXPECT_EQ(v.note, 60);
    EXPECT_EQ(v.stage, kel::synth::Engine::release);
    EXPECT_LT(v.env, 0.000025f);

    // Reopening the gate does not restart it; it stays in release.
    changeStep(engine, [&](kel::player::StepState& s) { s.gateOpen = true; });
    run(v, 10);
    EXPECT_EQ(v.stage, kel::synth::Engine::release);
}

// ---------------------------------------------------------------------------
// Channels and the audition voice

using VoiceChannels = VoiceFixture;

TEST_F(VoiceChannels, AuditionIgnoresSustainAndBend)
{
    load(plainSound());
    engine.startAudition();
    const Voice& a = engine.voices()[kel::synth::Engine::auditionVoice];
    const Voice& n = play(60, 1);
    Voice reference = a;
    Voice plainNote = n;

    for (int ch = 0; ch < kel::synth::Engine::channelCount; ++ch)

        engine.setBend(ch, 2.0f);
    for (int ch = 0; ch < kel::synth::Engine::channelCount; ++ch)
        engine.setSustain(ch, true);
    const kel::sound::Controls w = engine.liveControls();

    engine.glide(w);
    const float bentAudition = renderOne(engine, a);
    const float bentNote = renderOne(engine, n);
    for (int ch = 0; ch < kel::synth::Engine::channelCount; ++ch)
        engine.setBend(ch, 1.0f);
    const float plainAudition = renderOne(engine, reference);
    const float straightNote = renderOne(engine, plainNote);
    EXPECT_EQ(bentAudition, plainAudition);
    EXPECT_EQ(a.phase, reference.phase);
    EXPECT_NE(bentNote, straightNote);
    EXPECT_DOUBLE_EQ(n.phase, 2.0 * plainNote.phase);

    // Released with every pedal down: the audition voice still ends.
    for (int ch = 0; ch < kel::synth::Engine::channelCount; ++ch)
        engine.setBend(ch, 2.0f);
    changeVoice(engine, a, [&](Voice& x) { x.gate = false; });
    changeVoice(engine, n, [&](Voice& x) { x.gate = false; });
    run(a, 100000);
    EXPECT_EQ(a.note, -1);
    EXPECT_TRUE(engine.isHeld(n));
}

// ---------------------------------------------------------------------------
// Oscillator increments

using VoiceIncrements = VoiceFixture;

TEST_F(VoiceIncrements, LimitedBelowTheDoubledRateNyquist)
{
    struct Case
    {
        double frequency;
        double main, mod, sub, ring, chordOctave;
    };
    // g[4] = 1: FM ratio 16 and ring speed 8.5 x the main frequency. g[15] = 1:
    // second saw 0.25 semitone up (its own limit, 0.24, is out of reach).
    const double low = 440.0 / 96000.0;
    const double detune = std::exp2(0.25 / 12.0);
    const Case cases[] = {
        // 22 kHz at 48 kHz: main, FM, ring and chord octave at their limits.
        { 22000.0, 0.22, 0.3, 0.11, 0.3, 0.3 },
        // 440 Hz: nothing limited.
        { 440.0, low, 16.0 * low, 0.5 * low, 8.5 * low, 2.0 * low },
    };
    for (const Case& k : cases)
    {
        kel::sound::Controls c = plainSound();
        c.genes[4] = 1.0f;
        c.genes[15] = 1.0f;
        c.chord = 1; // minor: the third oscillator is an octave up
        load(c);
        const Voice& v = play(69);
        changeVoice(engine, v, [&](Voice& x) { x.frequency = k.frequency; });
        engine.glide(engine.liveControls());
        renderOne(engine, v);
        SCOPED_TRACE(k.frequency);
        EXPECT_NEAR(v.phase, std::fmod(2.0 * k.main, 1.0), 1e-12);
        EXPECT_NEAR(v.detunePhase, std::fmod(2.0 * k.main * detune, 1.0), 1e-7);
        EXPECT_NEAR(v.modPhase, std::fmod(2.0 * k.mod, 1.0), 1e-12);
        EXPECT_NEAR(v.subPhase, std::fmod(2.0 * k.sub, 1.0), 1e-12);
        EXPECT_NEAR(v.ringPhase, std::fmod(2.0 * k.ring, 1.0), 1e-12);
        EXPECT_NEAR(v.chordPhase[2], 2.0 * k.chordOctave, 1e-12);
    }
}

TEST_F(VoiceIncrements, ChordModesChooseTheirIntervals)
{
    struct Case
    {
        int chord;
        int intervals[3]; // 0: oscillators off
    };
    const Case cases[] = {
        { 0, { 0, 0, 0 } }, { 1, { 3, 7, 12 } }, { 2, { 5, 7, 12 } }, { 3, { 4, 7, 10 } }, { 5, { 4, 7, 10 } },
    };
    for (const Case& k : cases)
    {
        kel::sound::Controls c = plainSound();
        c.chord = k.chord;
        load(c);
        const Voice& v = play(69);
        run(v, 1);
        SCOPED_TRACE(k.chord);
        const double inc = 440.0 / 96000.0;
        for (int j = 0; j < 3; ++j)
        {
            const double expected = k.intervals[j] == 0 ? 0.0 : 2.0 * inc * std::exp2(k.intervals[j] / 12.0);
            EXPECT_NEAR(v.chordPhase[static_cast<std::size_t>(j)], expected, 1e-12) << "oscillator " << j;
        }
    }
}

// ---------------------------------------------------------------------------
// Timbre

using VoiceTimbre = VoiceFixture;

TEST_F(VoiceTimbre, SilentMixLeavesOnlyChordAndSub)
{
    struct Case
    {
        int chord;
        float g23; // 1: no sub oscillator
        bool silent;
    };
    const Case cases[] = { { 0, 1.0f, true }, { 0, 0.0f, false }, { 2, 1.0f, false } };
    for (const Case& k : cases)
    {
        kel::sound::Controls c = plainSound();
        c.genes[0] = c.genes[1] = c.genes[2] = c.genes[3] = 0.0f;
        c.genes[6] = 0.8f; // folder and ring modulator keep silence silent
        c.genes[7] = 0.8f;
        c.genes[16] = 0.5f;
        c.chord = k.chord;
        c.genes[23] = k.g23;
        load(c);
        const Voice& v = play(57);
        const std::vector<float> out = run(v, 2000);
        const double level = rms(out, 500);
        SCOPED_TRACE(::testing::Message() << "chord " << k.chord << " g23 " << k.g23);
        if (k.silent)
            EXPECT_EQ(level, 0.0);
        else
            EXPECT_GT(level, 1e-3);
    }
}

TEST_F(VoiceTimbre, FilterMorphsLowBandHigh)
{
    // Cutoff ~ 1 kHz, no resonance. Notes at ~110 Hz, ~1 kHz and ~6.6 kHz.
    const int notes[3] = { 45, 83, 116 };
    struct Case
    {
        float g23;
        int loudest;  // index into notes
        int quietest;
    };
    const Case cases[] = { { 0.0f, 0, 2 }, { 0.5f, 1, 0 }, { 1.0f, 2, 0 } };
    for (const Case& k : cases)
    {
        double level[3];
        for (int i = 0; i < 3; ++i)
        {
            kel::sound::Controls c = plainSound();
            c.genes[8] = 0.4988f;
            c.genes[23] = k.g23;
            load(c);
            const Voice& v = play(notes[i]);
            level[i] = rms(run(v, 9600), 4800);
        }
        SCOPED_TRACE(k.g23);
        const int others[3][2] = { { 1, 2 }, { 0, 2 }, { 0, 1 } };
        for (int o : others[k.loudest])
            EXPECT_GT(level[k.loudest], 1.5 * level[o]) << "note " << notes[o];
        for (int o : others[k.quietest])
            EXPECT_LT(level[k.quietest], level[o]) << "note " << notes[o];
    }
}

TEST_F(VoiceTimbre, MorphMidpointIsOnePointFiveTimesBandPass)
{
    // A sine at the cutoff with k = 2: band and high-pass gains are both 0.5.
    // The midpoint gives 1.5 x band, the top end 0.7 x high; at the midpoint
    // the sub oscillator (0.06, an octave down, band gain 0.4) adds in too.
    double level[2];
    const float morph[2] = { 0.5f, 1.0f };
    for (int i = 0; i < 2; ++i)
    {
        kel::sound::Controls c = plainSound();
        c.genes[8] = static_cast<float>(std::log(1000.0 / 65.0) / std::log(240.0));
        c.genes[0] = 0.05f; // small enough for the output tanh to stay linear
        c.genes[23] = morph[i];
        load(c);
        const Voice& v = play(69);
        changeVoice(engine, v, [&](Voice& x) { x.frequency = 1000.0; });
        level[i] = rms(run(v, 19200), 9600);
    }
    const double a = 0.05 / 0.65; // sine amplitude after the mix
    const double expected = 1.5 * std::hypot(0.5 * a, 0.4 * 0.06) / (0.7 * 0.5 * a);
    EXPECT_NEAR(level[0] / level[1], expected, 0.02 * expected);
}

TEST_F(VoiceTimbre, WeirdnessZeroStillTracksFeedback)
{
    load(plainSound()); // g[5] = 0: the operator is a pure sine of the main phase
    const Voice& v = play(60);
    Voice preloaded = v;
    preloaded.feedback = 0.9f;
    engine.glide(engine.liveControls());
    const float a = renderOne(engine, v);
    const float b = renderOne(engine, preloaded);
    EXPECT_EQ(a, b); // no feedback into the operator
    EXPECT_NE(v.feedback, 0.0f);
    EXPECT_NEAR(v.feedback, std::sin(6.283185307179586 * v.phase), 1e-6);
    EXPECT_EQ(v.feedback, preloaded.feedback);

    // With weirdness the stored feedback changes the sound.
    kel::sound::Controls c = plainSound();
    c.weird = 0.5f;
    load(c);
    const Voice& w = play(60);
    Voice wPreloaded = w;
    wPreloaded.feedback = 0.9f;
    engine.glide(engine.liveControls());
    EXPECT_NE(renderOne(engine, w), renderOne(engine, wPreloaded));
}

TEST_F(VoiceTimbre, AcidZeroLeavesTheLadderAlone)
{
    const std::array<float, 4> ladder { 0.1f, -0.2f, 0.3f, -0.4f };
    kel::sound::Controls c = plainSound();
    c.genes[9] = 0.7f;
    load(c);
    const Voice& v = play(48);
    Voice clean = v;
    changeVoice(engine, v, [&](Voice& x) { x.ladder = ladder; });
    const std::vector<float> withLadder = run(v, 200);
    const std::vector<float> without = run(clean, 200);
    EXPECT_EQ(v.ladder, ladder);
    EXPECT_EQ(withLadder, without);

    c.acid = 0.6f;
    load(c);
    const Voice& a = play(48);
    run(a, 200);
    EXPECT_NE(a.ladder, (std::array<float, 4> {}));
}

TEST_F(VoiceTimbre, AcidLadderLowPassesAndOpensWithAccents)
{
    // Tone filter wide open; the ladder's cutoff with matter 0 sits near
    // 1.1 kHz at full level (accent 1) and lower with a plain step.
    struct Case
    {
        float acid;
        float accent;
    };
    auto brightness = [this](const Case& k) {
        double level[2];
        const int notes[2] = { 45, 93 }; // 110 Hz and 1760 Hz
        for (int i = 0; i < 2; ++i)
        {
            kel::sound::Controls c = plainSound();
            c.matter = 0.0f;
            c.genes[8] = 1.0f;
            c.genes[23] = 0.0f;
            c.acid = k.acid;
            load(c);
            changeStep(engine, [&](kel::player::StepState& s) { s.active = true; s.accent = k.accent; });
            const Voice& v = play(notes[i]);
            level[i] = rms(run(v, 9600), 4800);
        }
        return level[1] / level[0];
    };
    const double open = brightness({ 0.0f, 1.0f });
    const double accented = brightness({ 1.0f, 1.0f });
    const double plain = brightness({ 1.0f, 0.67f });
    EXPECT_GT(open, 0.5);
    EXPECT_LT(accented, 0.5 * open);
    EXPECT_LT(plain, 0.8 * accented);
}

TEST_F(VoiceTimbre, AccentScalesTheLevel)
{
    load(plainSound());
    const Voice& v = play(60);
    run(v, 1000);
    Voice copy = v;
    changeStep(engine, [&](kel::player::StepState& s) { s.active = true; s.accent = 1.0f; });
    engine.glide(engine.liveControls());
    const float full = renderOne(engine, v);
    changeStep(engine, [&](kel::player::StepState& s) { s.accent = 0.67f; });
    EXPECT_FLOAT_EQ(renderOne(engine, copy), 0.67f * full);
}

// ---------------------------------------------------------------------------
// Glide

using EngineGlide = VoiceFixture;

TEST_F(EngineGlide, GenomeStepsEveryThirtyTwoSamplesAfterASnap)
{
    kel::sound::Controls c = plainSound();
    load(c);
    kel::sound::Controls target = c;
    target.genes[8] = 1.0f;
    std::vector<int> stepped;
    for (int i = 0; i < 70; ++i)
    {
        const float before = engine.liveGenome()[8];
        engine.glide(target);
        if (engine.liveGenome()[8] != before)
            stepped.push_back(i);
    }
    EXPECT_EQ(stepped, (std::vector<int> { 0, 32, 64 }));
    EXPECT_FLOAT_EQ(engine.genomeTarget()[8], 1.0f);
    EXPECT_NEAR(engine.liveGenome()[8] - 0.5f,
                0.5f * (1.0f - std::pow(1.0f - engine.genomeCoefficient(), 3.0f)), 1e-6f);

    // Controls glide every sample with an 18 ms time constant: after 864
    // samples at 48 kHz they have covered 1 - 1/e of the way.
    target.matter = 1.0f;
    const float m0 = engine.liveControls().matter;
    engine.glide(target);
    const float firstStep = engine.liveControls().matter - m0;
    EXPECT_GT(firstStep, 0.0f);
    for (int i = 1; i < 864; ++i)
        engine.glide(target);
    EXPECT_NEAR((engine.liveControls().matter - m0) / (1.0f - m0), 1.0 - std::exp(-1.0), 1e-3);
}

TEST_F(EngineGlide, CounterWrapsWithoutLosingTheRefreshCadence)
{
    // Hours of playing must not overflow the sample counter.
    kel::sound::Controls c = plainSound();
    load(c);
    kel::synth::Engine::ByHand::setGlideCounter(engine, (1 << 30) - 1);
    kel::sound::Controls target = c;
    target.genes[8] = 1.0f;
    const float before = engine.liveGenome()[8];
    engine.glide(target);
    EXPECT_EQ(engine.liveGenome()[8], before);
    EXPECT_EQ(engine.glideCounter(), 0);
    engine.glide(target);
    EXPECT_GT(engine.liveGenome()[8], before);
}

TEST_F(EngineGlide, PrepareLimitsTheSampleRate)
{
    const double rates[][2] = { { 0.0, 8000.0 }, { -5.0, 8000.0 }, { 1.0e6, 192000.0 }, { 44100.0, 44100.0 } };
    for (const auto& r : rates)
    {
        engine.prepare(r[0]);
        EXPECT_EQ(engine.sampleRate(), r[1]) << r[0];
        EXPECT_GT(engine.glideCoefficient(), 0.0f);
        EXPECT_LT(engine.glideCoefficient(), 1.0f);
    }
    engine.prepare(std::nan(""));
    EXPECT_EQ(engine.sampleRate(), 48000.0);
}

// ---------------------------------------------------------------------------
// Robustness

using VoiceExtremes = VoiceFixture;

TEST_F(VoiceExtremes, OutputStaysFiniteAndBounded)
{
    struct Case
    {
        const char* name;
        float genes;   // every gene
        float macros;  // matter, alien, motion, bloom, weird, acid, vibrato
        int chord;
        double sampleRate;
    };
    const Case cases[] = {
        { "genes 0, macros 0", 0.0f, 0.0f, 0, 48000.0 },
        { "genes 0, macros 1", 0.0f, 1.0f, 3, 48000.0 },
        { "genes 1, macros 0", 1.0f, 0.0f, 1, 48000.0 },
        { "genes 1, macros 1", 1.0f, 1.0f, 3, 48000.0 },
        { "genes 1, macros 1, 8 kHz", 1.0f, 1.0f, 2, 8000.0 },
        { "genes 0, macros 1, 192 kHz", 0.0f, 1.0f, 5, 192000.0 },
    };
    for (const Case& k : cases)
    {
        kel::sound::Controls c;
        c.genes.fill(k.genes);
        c.matter = c.alien = c.motion = c.bloom = k.macros;
        c.weird = c.acid = c.vibrato = k.macros;
        c.chord = k.chord;
        c.x = 0.95f; // off centre, so weirdness reaches the genome
        c.y = 0.1f;
        load(c, k.sampleRate);
        engine.setBend(0, 4.0f); // full bend of 24 semitones
        changeStep(engine, [&](kel::player::StepState& s) { s.active = true; s.offset = 24; s.slide = true; });
        const Voice& high = play(127, 1);
        const Voice& low = play(0, 2);
        SCOPED_TRACE(k.name);
        for (int i = 0; i < 20000; ++i)
        {
            engine.glide(c);
            for (const Voice* v : { &high, &low })
            {
                if (v->note < 0)
                    continue;
                const float s = renderOne(engine, *v);
                ASSERT_TRUE(std::isfinite(s)) << "sample " << i;
                ASSERT_LE(std::abs(s), 0.15f) << "sample " << i;
            }
            if (i == 12000)
            {
                changeVoice(engine, high, [](Voice& x) { x.gate = false; });
                changeVoice(engine, low, [](Voice& x) { x.gate = false; });
            }
        }
    }
}

} // namespace
