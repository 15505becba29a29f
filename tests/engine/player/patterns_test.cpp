#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Engine.h"
#include "engine/by_hand.h"
#include "PatternPlayer.h"
#include "Patterns.h"

namespace
{

using kel::synth::Engine;
using kel::player::HostPosition;

constexpr double rate48k = 48000.0;

// ---------------------------------------------------------------------------
// The pattern table

TEST(PatternTable, NamesInChoiceOrder)
{
    const char* const expected[kel::sound::patternCount] = {
        "Chrome 303",      "Goa Slide",      "Octave Razor",     "Spiral Acid",      "Rubber Neuron",
        "Venom Steps",     "Liquid Triplets", "Mind Coil",       "Rolling Entity",   "Forest Ticks",
        "Quantum Gallop",  "Psy Circuit",    "Triplet Prism",    "Insect Language",  "Fractal Engine",
        "Darkprog Pulse",  "Alien Morse",    "Hyperdimensional", "Synaptic Cascade", "Warp Drive",
        "Bioluminescent",  "Broken Euclid",  "Clockwork Shaman", "Event Spiral"};
    for (int i = 0; i < kel::sound::patternCount; ++i)
        EXPECT_EQ(std::string(kel::sound::patterns[static_cast<std::size_t>(i)].name), expected[i]) << "entry " << i;
}

TEST(PatternTable, RowsExactly)
{
    struct Row
    {
        int value;
        std::array<int, 16> steps;
        std::uint16_t accents;
        std::uint16_t slides;
        int stepsPerBeat;
    };
    constexpr int r = kel::sound::restStep;
    const Row rows[] = {
        {1, {0, 0, 12, 0, 3, 0, 7, 0, 10, 0, 12, 0, 7, 3, 0, 0}, 0x1111, 0x4404, 4},
        {2, {0, r, 0, 12, 0, 0, 10, 7, 3, r, 0, 0, 12, 7, 10, 0}, 0x4141, 0x3088, 4},
        {7, {0, 0, 12, 0, 7, 0, 3, 0, 10, 0, 12, 7, 0, 3, 0, 0}, 0x9249, 0x2480, 6},
        {9, {0, 0, 0, 12, 0, 7, 0, 0, 3, 0, 10, 0, 0, 12, 7, 0}, 0x1111, 0x0000, 4},
        {17, {0, r, 12, r, 0, 7, 0, r, 3, 0, r, 10, 12, r, 7, 0}, 0x4405, 0x0040, 4},
        {23, {0, 0, 12, 7, 0, 3, 0, 10, 0, 7, 19, 0, 12, 3, 10, 0}, 0x9249, 0x0480, 6},
        {24, {0, 19, 0, 12, 3, 0, 24, 7, 0, 10, 15, 0, 19, 12, 7, 0}, 0xA449, 0x4242, 4},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.value);
        const kel::sound::Pattern* p = kel::sound::findPattern(row.value);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->steps, row.steps);
        EXPECT_EQ(p->accents, row.accents);
        EXPECT_EQ(p->slides, row.slides);
        EXPECT_EQ(p->stepsPerBeat, row.stepsPerBeat);
    }
}

TEST(PatternTable, OnlyTheThreeTripletFiguresRunSixStepsPerBeat)
{
    for (int p = 1; p <= kel::sound::patternCount; ++p)
    {
        const bool triplet = p == 7 || p == 13 || p == 23;
        EXPECT_EQ(kel::sound::findPattern(p)->stepsPerBeat, triplet ? 6 : 4) << "pattern " << p;
    }
}

TEST(PatternTable, ValuesOutsideOneToTwentyFourSelectNothing)
{
    for (int value : {0, -1, 25, 1000, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
        EXPECT_EQ(kel::sound::findPattern(value), nullptr) << value;
    EXPECT_EQ(kel::sound::findPattern(1), &kel::sound::patterns[0]);
    EXPECT_EQ(kel::sound::findPattern(24), &kel::sound::patterns[23]);
}

// ---------------------------------------------------------------------------
// Reading the host

TEST(HostReading, TempoAndPositionUsability)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        std::optional<double> bpm;
        std::optional<double> ppq;
        bool tempoUsable;
        bool positionUsable;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, false, false},
        {120.0, 4.0, true, true},
        {0.0, 0.0, false, true},
        {-90.0, -2.5, false, true}, // a pre-roll before PPQ 0 is a position
        {nan, nan, false, false},
        {inf, inf, false, false},
        {-inf, -inf, false, false},
        {1.0e-9, std::nullopt, true, false},
        {400.0, 1.0e12, true, true},
    };
    for (const Case& c : cases)
    {
        const HostPosition host = kel::player::readHostPosition(c.bpm, c.ppq, true);
        EXPECT_EQ(host.tempoUsable, c.tempoUsable) << (c.bpm ? *c.bpm : -1.0);
        EXPECT_EQ(host.positionUsable, c.positionUsable) << (c.ppq ? *c.ppq : -1.0);
        if (c.tempoUsable)
        {
            EXPECT_EQ(host.bpm, *c.bpm);
        }
        if (c.positionUsable)
        {
            EXPECT_EQ(host.ppq, *c.ppq);
        }
        EXPECT_TRUE(host.playing);
    }
    EXPECT_FALSE(kel::player::readHostPosition(120.0, 0.0, false).playing);
}

TEST(HostReading, LockNeedsSyncPlayingTempoAndPosition)
{
    const HostPosition full = kel::player::readHostPosition(120.0, 0.0, true);
    EXPECT_TRUE(kel::player::hostCanLock(full, true));
    EXPECT_FALSE(kel::player::hostCanLock(full, false));
    EXPECT_FALSE(kel::player::hostCanLock(kel::player::readHostPosition(120.0, 0.0, false), true));
    EXPECT_FALSE(kel::player::hostCanLock(kel::player::readHostPosition(std::nullopt, 0.0, true), true));
    EXPECT_FALSE(kel::player::hostCanLock(kel::player::readHostPosition(120.0, std::nullopt, true), true));
    EXPECT_FALSE(kel::player::hostCanLock(HostPosition {}, true));
}

// ---------------------------------------------------------------------------
// The player driven as the block loop drives it

struct Step
{
    bool active;
    int index;
    bool trigger;
    bool gateOpen;
    bool slide;
    int offset;
    float accent;
};

class PatternPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        c.sync = false;
        c.tempo = 120.0f;
        c.stepGate = 0.58f;
        c.pattern = 1;
        engine.prepare(rate48k);
        engine.snap(c);
        engine.resetSound();
    }

    static HostPosition playingHost(double bpm, double ppq)
    {
        return kel::player::readHostPosition(bpm, ppq, true);
    }

    void startBlock(const HostPosition& host = {}, int n = 512, double hostRate = rate48k)
    {
        engine.setupClock(host, 0, n, hostRate, c);
    }

    // A note on as the processor handles it.
    const Engine::Voice& noteOn(int note, int channel = 1)
    {
        engine.restartFreeClockIfIdle();
        return engine.voices()[static_cast<std::size_t>(engine.startNote(note, channel, 100.0f / 127.0f))];
    }

    // One sample of the block loop. The step state is taken right after the
    // player ran, before the voices render.
    Step tick(bool renderVoices = false)
    {
        engine.glide(c);
        engine.advancePattern(c);
        const Step s {engine.step().active, engine.step().index,  engine.step().trigger, engine.step().gateOpen,
                      engine.step().slide,  engine.step().offset, engine.step().accent};
        if (renderVoices)
            for (int i = 0; i < Engine::voiceCount; ++i)
                if (engine.voices()[static_cast<std::size_t>(i)].note >= 0)
                    engine.renderVoice(i);
        return s;
    }

    std::vector<Step> run(int samples)
    {
        std::vector<Step> out;
        out.reserve(static_cast<std::size_t>(samples));
        for (int i = 0; i < samples; ++i)
            out.push_back(tick());
        return out;
    }

    static std::vector<int> triggerSamples(const std::vector<Step>& steps)
    {
        std::vector<int> at;
        for (std::size_t i = 0; i < steps.size(); ++i)
            if (steps[i].trigger)
                at.push_back(static_cast<int>(i));
        return at;
    }

    static std::vector<int> everyNth(int length, int count)
    {
        std::vector<int> at;
        for (int i = 0; i < count; ++i)
            at.push_back(i * length);
        return at;
    }

    Engine engine;
    kel::sound::Controls c;
};

TEST_F(PatternPlayerTest, Chrome303FreeAt120FillsSixThousandSampleSteps)
{
    startBlock();
    const std::vector<Step> steps = run(16 * 6000);

    EXPECT_EQ(triggerSamples(steps), everyNth(6000, 16));

    const kel::sound::Pattern& chrome = kel::sound::patterns[0];
    for (int k = 0; k < 16; ++k)
    {
        SCOPED_TRACE(k);
        const bool slide = k == 2 || k == 10 || k == 14;
        const bool accent = k % 4 == 0;
        int open = 0;
        bool closedThenOpen = false;
        for (int s = 0; s < 6000; ++s)
        {
            const Step& st = steps[static_cast<std::size_t>(k * 6000 + s)];
            ASSERT_TRUE(st.active);
            ASSERT_EQ(st.index, k);
            ASSERT_EQ(st.offset, chrome.steps[static_cast<std::size_t>(k)]);
            ASSERT_EQ(st.slide, slide);
            ASSERT_EQ(st.accent, accent ? 1.0f : 0.67f);
            if (st.gateOpen)
            {
                closedThenOpen = closedThenOpen || open < s;
                ++open;
            }
        }
        EXPECT_FALSE(closedThenOpen) << "the gate opens only at the start of the step";
        // 0.75 * 0.58 + 0.2 = 0.635 of a step; a slide keeps 0.985.
        EXPECT_EQ(open, slide ? 5910 : 3810);
    }
}

TEST_F(PatternPlayerTest, GateLengthFollowsStepGate)
{
    struct Case
    {
        float stepGate;
        int openSamples; // of a 6000-sample step
    };
    for (const Case& k : {Case {0.0f, 1200}, Case {1.0f, 5700}, Case {0.5f, 3450}})
    {
        SCOPED_TRACE(k.stepGate);
        engine.resetSound();
        c.stepGate = k.stepGate;
        startBlock();
        int open = 0;
        for (int s = 0; s < 6000; ++s)
            open += tick().gateOpen ? 1 : 0;
        EXPECT_EQ(open, k.openSamples);
    }
}

TEST_F(PatternPlayerTest, RollingEntityRetriggersEveryStepFromSilenceWithAccents)
{
    c.pattern = 9;
    startBlock();
    const Engine::Voice& v = noteOn(48);

    for (int k = 0; k < 16; ++k)
    {
        SCOPED_TRACE(k);
        const Step first = tick(false);
        EXPECT_TRUE(first.trigger);
        EXPECT_TRUE(first.gateOpen);
        EXPECT_EQ(v.env, 0.0f);
        EXPECT_EQ(v.stage, Engine::attack);
        EXPECT_EQ(first.accent, k % 4 == 0 ? 1.0f : 0.67f);
        for (int i = 0; i < Engine::voiceCount; ++i)
            if (engine.voices()[static_cast<std::size_t>(i)].note >= 0)
                engine.renderVoice(i);

        float lastEnv = v.env;
        for (int s = 1; s < 6000; ++s)
        {
            const Step st = tick(true);
            ASSERT_FALSE(st.trigger);
            lastEnv = v.env;
        }
        EXPECT_GT(lastEnv, 0.0f) << "the step sounded";
        EXPECT_EQ(v.stage, Engine::release) << "the gate closed before the step ended";
        EXPECT_EQ(v.note, 48);
    }
}

TEST_F(PatternPlayerTest, RestStepReleasesTheHeldNoteUntilTheNextStep)
{
    c.pattern = 2; // "Goa Slide": step 1 rests
    startBlock();
    const Engine::Voice& v = noteOn(45);
    for (int s = 0; s < 6000; ++s)
        tick(true);
    ASSERT_EQ(v.stage, Engine::release);

    float previous = v.env;
    const float atRestStart = v.env;
    for (int s = 0; s < 6000; ++s)
    {
        const Step st = tick(false);
        ASSERT_EQ(st.index, 1);
        ASSERT_FALSE(st.gateOpen);
        ASSERT_EQ(st.offset, 0);
        if (s == 0)
        {
            EXPECT_TRUE(st.trigger) << "a new step, but a closed one";
            EXPECT_EQ(v.env, atRestStart) << "a rest restarts nothing";
        }
        renderOne(engine, v);
        ASSERT_EQ(v.stage, Engine::release);
        ASSERT_LE(v.env, previous);
        ASSERT_EQ(v.note, 45) << "a held voice stays allocated through the rest";
        previous = v.env;
    }

    const Step restart = tick(false);
    EXPECT_EQ(restart.index, 2);
    EXPECT_TRUE(restart.trigger);
    EXPECT_EQ(v.env, 0.0f);
    EXPECT_EQ(v.stage, Engine::attack);
}

TEST_F(PatternPlayerTest, SecondKeyJoinsTheRunningFigure)
{
    startBlock();
    const Engine::Voice& first = noteOn(40);
    for (int s = 0; s < 6 * 6000 + 1000; ++s)
        tick(true);
    const double position = engine.clock().freeStepPosition;

    const Engine::Voice& second = noteOn(47, 2);
    EXPECT_EQ(engine.clock().freeStepPosition, position) << "no restart while a key is held";

    const Step st = tick(true);
    EXPECT_EQ(st.index, 6);
    EXPECT_FALSE(st.trigger);
    const float fifth = std::pow(2.0f, 7.0f / 12.0f);
    EXPECT_FLOAT_EQ(first.stepRatio, fifth);
    EXPECT_FLOAT_EQ(second.stepRatio, fifth) << "the new note plays the current step's offset";

    for (int s = 0; s < 6000 - 1001; ++s)
        tick(true);
    const Step next = tick(false);
    EXPECT_EQ(next.index, 7);
    EXPECT_TRUE(next.trigger);
    EXPECT_EQ(first.env, 0.0f);
    EXPECT_EQ(second.env, 0.0f);
}

TEST_F(PatternPlayerTest, NoteWithNothingHeldRestartsTheFreeFigure)
{
    startBlock();
    const Engine::Voice& v = noteOn(40);
    for (int s = 0; s < 3 * 6000 + 500; ++s)
        tick(true);
    engine.releaseNote(40, 1);
    tick(true);
    ASSERT_GE(v.note, 0) << "still releasing, but no longer held";

    noteOn(43);
    const Step st = tick(false);
    EXPECT_EQ(st.index, 0);
    EXPECT_TRUE(st.trigger);
}

TEST_F(PatternPlayerTest, SustainPedalCountsAsHeld)
{
    startBlock();
    noteOn(40);
    for (int s = 0; s < 2 * 6000 + 100; ++s)
        tick(true);
    engine.setSustain(0, true);
    engine.releaseNote(40, 1);
    EXPECT_FALSE(engine.shouldRestartFreeClock());
    noteOn(41);
    EXPECT_EQ(tick().index, 2);
}

TEST_F(PatternPlayerTest, LockedClockIsNotRestartedByNotes)
{
    c.sync = true;
    startBlock(playingHost(120.0, 1.3)); // step 5
    tick();
    tick();
    EXPECT_FALSE(engine.shouldRestartFreeClock());
    noteOn(40);
    const Step st = tick();
    EXPECT_EQ(st.index, 5);
    EXPECT_FALSE(st.trigger);
}

TEST_F(PatternPlayerTest, StepTriggerRestartsOnlyHeldVoicesAndSlidesLegato)
{
    struct VoiceCase
    {
        int channel;
        bool gate;
        bool pedal;
        int stage;
        bool slide;
        int expectedStage;
        float expectedEnv;
    };
    const VoiceCase cases[] = {
        // a plain step restarts every held voice from silence
        {1, true, false, Engine::sustainStage, false, Engine::attack, 0.0f},
        {1, true, false, Engine::release, false, Engine::attack, 0.0f},
        {3, false, true, Engine::decay, false, Engine::attack, 0.0f},
        {17, true, false, Engine::sustainStage, false, Engine::attack, 0.0f}, // audition voice
        // voices that are not held are left to release
        {1, false, false, Engine::release, false, Engine::release, 0.4f},
        {17, false, true, Engine::release, false, Engine::release, 0.4f}, // no pedal reaches channel 17
        // a slide step brings back released voices only, keeping their level
        {1, true, false, Engine::release, true, Engine::attack, 0.4f},
        {1, true, false, Engine::sustainStage, true, Engine::sustainStage, 0.4f},
        {1, true, false, Engine::decay, true, Engine::decay, 0.4f},
        {1, false, false, Engine::release, true, Engine::release, 0.4f},
    };
    for (const VoiceCase& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "channel " << k.channel << " gate " << k.gate << " pedal " << k.pedal
                                        << " stage " << k.stage << " slide " << k.slide);
        engine.resetSound();
        for (int ch = 0; ch < kel::synth::Engine::channelCount; ++ch)
            engine.setSustain(ch, k.pedal);
        Engine::Voice set = engine.voices()[0];
        set.note = 50;
        set.channel = k.channel;
        set.gate = k.gate;
        set.stage = k.stage;
        set.env = 0.4f;
        kel::synth::Engine::ByHand::setVoice(engine, 0, set);
        const Engine::Voice& v = engine.voices()[0];
        changeStep(engine, [&](kel::player::StepState& s) { s.active = true; s.trigger = true; s.gateOpen = true; s.slide = k.slide; });
        engine.applyStepTrigger();
        EXPECT_EQ(v.stage, k.expectedStage);
        EXPECT_EQ(v.env, k.expectedEnv);
    }
}

TEST_F(PatternPlayerTest, NoRestartWithoutTriggerOpenGateOrPattern)
{
    struct Flags
    {
        bool active, trigger, gateOpen;
    };
    for (const Flags& f : {Flags {false, true, true}, Flags {true, false, true}, Flags {true, true, false}})
    {
        Engine::Voice set = engine.voices()[0];
        set.note = 50;
        set.gate = true;
        set.stage = Engine::sustainStage;
        set.env = 0.4f;
        kel::synth::Engine::ByHand::setVoice(engine, 0, set);
        const Engine::Voice& v = engine.voices()[0];
        changeStep(engine, [&](kel::player::StepState& s) { s.active = f.active; s.trigger = f.trigger; s.gateOpen = f.gateOpen; s.slide = false; });
        engine.applyStepTrigger();
        EXPECT_EQ(v.env, 0.4f);
        EXPECT_EQ(v.stage, Engine::sustainStage);
    }
}

TEST_F(PatternPlayerTest, ClockModeAndTempoPerHostSituation)
{
    struct Case
    {
        const char* what;
        bool sync;
        HostPosition host;
        int expectedStepLength; // samples at 48 kHz, sixteenths
        bool tempoUsed;
        double clockTempo;
    };
    c.tempo = 150.0f; // 4800-sample steps when the control leads
    const Case cases[] = {
        {"sync off ignores a playing host", false, playingHost(90.0, 0.0), 4800, false, 150.0},
        {"sync on, transport stopped: free at the host tempo", true, kel::player::readHostPosition(90.0, 0.0, false), 8000,
         true, 90.0},
        {"sync on, no play head: the tempo control", true, HostPosition {}, 4800, false, 150.0},
        {"sync on, tempo not usable", true, kel::player::readHostPosition(std::nullopt, 3.0, true), 4800, false, 150.0},
        {"sync on, no position: free at the host tempo", true, kel::player::readHostPosition(90.0, std::nullopt, true),
         8000, true, 90.0},
        {"host tempo 400 runs at 300", true, kel::player::readHostPosition(400.0, 0.0, false), 2400, true, 300.0},
        {"host tempo 10 runs at 30", true, kel::player::readHostPosition(10.0, 0.0, false), 24000, true, 30.0},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        engine.resetSound();
        c.sync = k.sync;
        startBlock(k.host, 512);
        EXPECT_FALSE(engine.clock().hostLocked);
        EXPECT_EQ(engine.clock().hostTempoUsed, k.tempoUsed);
        EXPECT_EQ(engine.clock().clockTempo, k.clockTempo);
        // Free-running: block starts do not disturb the figure.
        std::vector<Step> steps;
        for (int b = 0; b < 3 * k.expectedStepLength / 512 + 1; ++b)
        {
            startBlock(k.host, 512);
            for (int s = 0; s < 512; ++s)
                steps.push_back(tick());
        }
        steps.resize(static_cast<std::size_t>(3 * k.expectedStepLength));
        EXPECT_EQ(triggerSamples(steps), everyNth(k.expectedStepLength, 3));
    }
}

TEST_F(PatternPlayerTest, TempoControlIsLimitedWhenItLeads)
{
    c.tempo = 500.0f;
    startBlock();
    EXPECT_EQ(engine.clock().clockTempo, 300.0);
    EXPECT_EQ(triggerSamples(run(3 * 2400)), everyNth(2400, 3));
}

TEST_F(PatternPlayerTest, TripletFiguresSpanTwoAndTwoThirdBeats)
{
    for (int pattern : {7, 13, 23})
    {
        SCOPED_TRACE(pattern);
        engine.resetSound();
        c.pattern = pattern;
        startBlock();
        const std::vector<Step> steps = run(16 * 4000 + 1);
        // 120 BPM: a beat is 24000 samples, a triplet step 4000.
        EXPECT_EQ(triggerSamples(steps), everyNth(4000, 17));
        EXPECT_EQ(steps[16 * 4000].index, 0) << "the figure comes round after 64000 samples, 2 2/3 beats";
        EXPECT_EQ(steps[16 * 4000 - 1].index, 15);
    }
}

TEST_F(PatternPlayerTest, LockedStepFollowsHostPosition)
{
    struct Case
    {
        int pattern;
        double ppq;
        int index;
    };
    const Case cases[] = {
        {1, 0.0, 0},          {1, 1.3, 5},          {1, 3.99, 15},       {1, 4.0, 0},
        {1, 17.6, 6},         {1, -0.1, 15},        {7, 2.0, 12},        {7, 8.0 / 3.0 + 0.01, 0},
        {23, 8.0 / 3.0 - 0.01, 15},
    };
    c.sync = true;
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "pattern " << k.pattern << " ppq " << k.ppq);
        engine.resetSound();
        c.pattern = k.pattern;
        startBlock(playingHost(120.0, k.ppq));
        EXPECT_TRUE(engine.clock().hostLocked);
        const Step st = tick();
        EXPECT_EQ(st.index, k.index);
        EXPECT_TRUE(st.trigger) << "the first locked block triggers its step";
    }
}

// Runs locked blocks whose host position is given per block; returns, per
// block, the step state of every sample.
class LockedRun : public PatternPlayerTest
{
protected:
    std::vector<Step> block(double bpm, double ppq, int n)
    {
        startBlock(playingHost(bpm, ppq), n);
        return run(n);
    }
};

TEST_F(LockedRun, HostLoopFromEightToZeroTriggersAtTheJump)
{
    c.sync = true;
    const int n = 512;
    const double blockQuarters = n * 128.0 / (60.0 * rate48k);
    double ppq = 7.5;
    int previousIndex = -1;
    bool looped = false;
    for (int b = 0; b < 40 && !looped; ++b)
    {
        const bool jump = ppq >= 8.0;
        if (jump)
            ppq -= 8.0;
        const std::vector<Step> steps = block(128.0, ppq, n);
        if (jump)
        {
            EXPECT_TRUE(steps[0].trigger);
            EXPECT_EQ(steps[0].index, 0);
            looped = true;
        }
        else if (b > 0)
        {
            EXPECT_EQ(steps[0].trigger, steps[0].index != previousIndex)
                << "a continuing transport triggers only when the step changes (block " << b << ")";
        }
        for (std::size_t s = 1; s < steps.size(); ++s)
            ASSERT_EQ(steps[s].trigger, steps[s].index != steps[s - 1].index);
        previousIndex = steps.back().index;
        ppq += blockQuarters;
    }
    EXPECT_TRUE(looped);
}

TEST_F(LockedRun, RepositionInsideOneStepStillTriggers)
{
    c.sync = true;
    const int n = 256;
    const double blockQuarters = n * 120.0 / (60.0 * rate48k); // 0.0106667
    struct Case
    {
        double secondPpq;
        bool trigger;
    };
    // Both second blocks start inside step 4 (PPQ 1.0 to 1.25).
    for (const Case& k : {Case {1.0 + blockQuarters, false}, Case {1.1, true}, Case {1.0, true}})
    {
        SCOPED_TRACE(k.secondPpq);
        engine.resetSound();
        block(120.0, 1.0, n);
        const std::vector<Step> second = block(120.0, k.secondPpq, n);
        EXPECT_EQ(second[0].index, 4);
        EXPECT_EQ(second[0].trigger, k.trigger);
    }
}

TEST_F(LockedRun, HostTempoAboveTheLimitDoesNotRetriggerEveryBlock)
{
    c.sync = true;
    const int n = 64;
    const double blockQuarters = n * 400.0 / (60.0 * rate48k);
    block(400.0, 0.0, n);
    EXPECT_EQ(engine.clock().clockTempo, 300.0);
    // The host moves on at its own 400 BPM; still inside step 0.
    const std::vector<Step> second = block(400.0, blockQuarters, n);
    EXPECT_EQ(second[0].index, 0);
    EXPECT_FALSE(second[0].trigger);
}

TEST_F(LockedRun, HostSampleRateOutsideTheEngineRangeDoesNotRetriggerEveryBlock)
{
    c.sync = true;
    const double hostRate = 384000.0; // the engine runs clamped at 192 kHz
    engine.prepare(192000.0);
    const int n = 512;
    startBlock(playingHost(120.0, 0.0), n, hostRate);
    run(n);
    startBlock(playingHost(120.0, n * 120.0 / (60.0 * hostRate)), n, hostRate);
    EXPECT_FALSE(tick().trigger);
}

TEST_F(LockedRun, ResyncAfterNoteResetStartsFromThatSample)
{
    c.sync = true;
    const int n = 512;
    const int resetAt = 200;
    const double ppq = 1.24;
    startBlock(playingHost(120.0, ppq), n);
    run(resetAt);

    engine.resetSound();
    engine.setupClock(playingHost(120.0, ppq), resetAt, n, rate48k, c);
    EXPECT_TRUE(engine.clock().hostLocked);
    EXPECT_EQ(engine.clock().blockPpq, ppq + resetAt * 120.0 / (60.0 * rate48k));
    const std::vector<Step> rest = run(n - resetAt);
    EXPECT_TRUE(rest[0].trigger) << "the reset forgot the previous step";
    EXPECT_EQ(rest[0].index, 4);
    EXPECT_EQ(rest.back().index, 5);

    // The next block carries on where the host is expected: no retrigger.
    const std::vector<Step> next = block(120.0, ppq + n * 120.0 / (60.0 * rate48k), n);
    EXPECT_FALSE(next[0].trigger);
    EXPECT_EQ(next[0].index, 5);
}

TEST_F(LockedRun, DroppingOutOfLockKeepsTheFigureGoingFree)
{
    c.sync = true;
    block(120.0, 1.3, 512);
    startBlock(kel::player::readHostPosition(120.0, 1.3, false), 512); // transport stops
    EXPECT_FALSE(engine.clock().hostLocked);
    EXPECT_TRUE(engine.clock().wasHostLocked);
    EXPECT_TRUE(engine.clock().hostTempoUsed);
    const Step st = tick();
    EXPECT_TRUE(st.active);
    EXPECT_GE(st.index, 0);
}

TEST_F(PatternPlayerTest, ChangingPatternWhileFreeRestartsFromStepZero)
{
    startBlock();
    noteOn(40);
    for (int s = 0; s < 5 * 6000 + 2500; ++s)
        tick(true);
    c.pattern = 9;
    const Step st = tick();
    EXPECT_EQ(st.index, 0);
    EXPECT_TRUE(st.trigger);
    EXPECT_EQ(st.accent, 1.0f);
    EXPECT_FALSE(tick().trigger);
    EXPECT_GE(engine.voices()[0].note, 0);
}

TEST_F(LockedRun, ChangingPatternWhileLockedKeepsTheHostStepButTriggers)
{
    c.sync = true;
    startBlock(kel::player::readHostPosition(120.0, 0.0, false), 512); // free first
    run(1000);
    const double freePosition = engine.clock().freeStepPosition;
    startBlock(playingHost(120.0, 1.3), 512);
    run(100);
    c.pattern = 9;
    const Step st = tick();
    EXPECT_EQ(st.index, 5);
    EXPECT_TRUE(st.trigger);
    EXPECT_EQ(st.offset, 7);
    EXPECT_FALSE(tick().trigger);
    EXPECT_EQ(engine.clock().freeStepPosition, freePosition) << "the free clock is not restarted while locked";
}

TEST_F(PatternPlayerTest, PatternValueOutsideRangeMeansNoPattern)
{
    startBlock();
    run(7000);
    for (int value : {0, 25, -3, 1000})
    {
        SCOPED_TRACE(value);
        c.pattern = value;
        const std::uint64_t counted = engine.clock().samplesIntoBlock;
        const double freePosition = engine.clock().freeStepPosition;
        const Step st = tick();
        EXPECT_FALSE(st.active);
        EXPECT_TRUE(st.gateOpen);
        EXPECT_FALSE(st.trigger);
        EXPECT_FALSE(st.slide);
        EXPECT_EQ(st.offset, 0);
        EXPECT_EQ(st.accent, 1.0f);
        EXPECT_EQ(st.index, -1);
        EXPECT_EQ(engine.clock().previousPattern, 0);
        EXPECT_EQ(engine.clock().samplesIntoBlock, counted + 1);
        EXPECT_EQ(engine.clock().freeStepPosition, freePosition);
    }
    c.pattern = 1;
    const Step back = tick();
    EXPECT_EQ(back.index, 0) << "selecting a pattern again starts it over";
    EXPECT_TRUE(back.trigger);
}

TEST_F(PatternPlayerTest, NoPatternLeavesVoicesUntouched)
{
    c.pattern = 0;
    startBlock();
    const Engine::Voice& v = noteOn(40);
    for (int s = 0; s < 20000; ++s)
        tick(true);
    EXPECT_NE(v.stage, Engine::release);
    EXPECT_EQ(v.stepRatio, 1.0f);
}

TEST_F(PatternPlayerTest, ResetReturnsToNoPatternAndKeepsTheTempo)
{
    c.sync = true;
    startBlock(playingHost(133.0, 2.2));
    run(300);
    engine.resetPattern();
    EXPECT_FALSE(engine.step().active);
    EXPECT_TRUE(engine.step().gateOpen);
    EXPECT_FALSE(engine.step().trigger);
    EXPECT_FALSE(engine.step().slide);
    EXPECT_EQ(engine.step().offset, 0);
    EXPECT_EQ(engine.step().accent, 1.0f);
    EXPECT_EQ(engine.step().index, -1);
    EXPECT_EQ(engine.clock().freeStepPosition, 0.0);
    EXPECT_EQ(engine.clock().samplesIntoBlock, 0u);
    EXPECT_EQ(engine.clock().previousPattern, 0);
    EXPECT_EQ(engine.clock().previousStep, kel::player::PatternClock::noStep);
    EXPECT_FALSE(engine.clock().hostLocked);
    EXPECT_FALSE(engine.clock().wasHostLocked);
    EXPECT_FALSE(engine.clock().hostTempoUsed);
    EXPECT_EQ(engine.clock().clockTempo, 133.0);
    EXPECT_EQ(engine.clock().blockPpq, 2.2);
}

TEST_F(PatternPlayerTest, AbsurdHostPositionDoesNotBreakTheStepNumber)
{
    c.sync = true;
    for (double ppq : {1.0e300, -1.0e300, 9.2e18})
    {
        SCOPED_TRACE(ppq);
        engine.resetSound();
        startBlock(playingHost(120.0, ppq));
        const Step st = tick();
        EXPECT_TRUE(st.active);
        EXPECT_GE(st.index, 0);
        EXPECT_LE(st.index, 15);
    }
}

} // namespace
