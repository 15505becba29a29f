// The held-note pattern player as the block loop drives it: held keys from
// real MIDI buffers, the clock from the "tempo"/"sync" controls or a play head,
// and the voices' envelopes answering the step gate and the step triggers.

#include "processor_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{

constexpr double rate = 48000.0;

// A play head whose position the test moves on between blocks.
struct FakePlayHead : juce::AudioPlayHead
{
    double bpm = 120.0;
    double ppq = 0.0;
    bool playing = false;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(bpm);
        info.setPpqPosition(ppq);
        info.setIsPlaying(playing);
        return info;
    }
};

// A processor with a pattern selected, counting the samples it has played.
// With a play head attached and playing, the head's position follows the
// samples played at the head's tempo.
struct PatternRun
{
    PatternRun(int pattern, float tempo, bool sync)
    {
        pp.set("pattern", static_cast<float>(pattern));
        pp.set("tempo", tempo);
        pp.set("sync", sync ? 1.0f : 0.0f);
        pp.set("stepGate", 0.58f);
    }

    ~PatternRun() { pp.processor->setPlayHead(nullptr); }

    void attach(double bpm, double ppq, bool playing)
    {
        head.bpm = bpm;
        head.ppq = ppq;
        head.playing = playing;
        startPpq = ppq;
        pp.processor->setPlayHead(&head);
    }

    juce::AudioBuffer<float> block(int n, juce::MidiBuffer midi = {})
    {
        if (head.playing)
            head.ppq = startPpq + static_cast<double>(played) * head.bpm / (60.0 * rate);
        played += n;
        return pp.block(n, std::move(midi));
    }

    // Plays silent-MIDI blocks until `total` samples have been played.
    void playTo(long total)
    {
        while (played < total)
            block(static_cast<int>(std::min<long>(512, total - played)));
    }

    const kel::synth::Engine& engine() { return pp.engine(); }
    const kel::synth::Engine::Voice& voice(int i) { return pp.engine().voices()[static_cast<size_t>(i)]; }

    // The voice was restarted from silence at the sample just played: level 0,
    // then one attack step.
    bool restartedFromSilence(int i)
    {
        return voice(i).stage == kel::synth::Engine::attack && voice(i).env == engine().attackCoef();
    }

    PlayedProcessor pp;
    FakePlayHead head;
    double startPpq = 0.0;
    long played = 0;
};

} // namespace

// One key held from sample 0 through a whole free-running figure at 120 BPM,
// sample by sample: every step starts exactly on its 6000th sample with its
// accent; a normal step restarts the voice from silence and keeps the gate open
// for 0.635 of the step, a slide step keeps the level and its gate open for
// 0.985, and a rest keeps the voice released but allocated for the whole step.
TEST(ProcessorPatterns, FreeFigureGatesAccentsAndRetriggersTheHeldVoice)
{
    struct Case
    {
        const char* what;
        int pattern;
        std::set<int> accents;
        std::set<int> slides;
        std::set<int> rests;
    };
    const Case cases[] = {
        { "Chrome 303", 1, { 0, 4, 8, 12 }, { 2, 10, 14 }, {} },
        { "Goa Slide", 2, { 0, 6, 8, 14 }, { 3, 7, 12, 13 }, { 1, 9 } },
        { "Rolling Entity", 9, { 0, 4, 8, 12 }, {}, {} },
    };
    constexpr int stepLength = 6000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PatternRun run(c.pattern, 120.0f, false);
        for (int k = 0; k < 16; ++k)
        {
            SCOPED_TRACE("step " + std::to_string(k));
            const bool rest = c.rests.count(k) > 0;
            const bool slide = c.slides.count(k) > 0;
            const float before = run.voice(0).env;
            int open = 0;
            bool stepHeld = true;
            bool releasedSteadily = true;
            for (int s = 0; s < stepLength; ++s)
            {
                float previous = run.voice(0).env;
                run.block(1, k == 0 && s == 0 ? events({ { on(45), 0 } }) : juce::MidiBuffer {});
                const auto& e = run.engine();
                stepHeld = stepHeld && e.step().index == k;
                open += e.step().gateOpen ? 1 : 0;
                if (s == 0)
                {
                    EXPECT_EQ(e.step().accent, c.accents.count(k) > 0 ? 1.0f : 0.67f);
                    if (rest)
                    {
                        EXPECT_EQ(run.voice(0).stage, kel::synth::Engine::release);
                    }
                    else if (slide)
                    {
                        // Legato: back to attack from the level the closed gate left.
                        EXPECT_EQ(run.voice(0).stage, kel::synth::Engine::attack);
                        EXPECT_FLOAT_EQ(run.voice(0).env, before + (1.0f - before) * e.attackCoef());
                    }
                    else
                    {
                        EXPECT_TRUE(run.restartedFromSilence(0)) << "env " << run.voice(0).env;
                    }
                }
                if (rest)
                    releasedSteadily = releasedSteadily && run.voice(0).stage == kel::synth::Engine::release
                                       && run.voice(0).env <= previous && run.voice(0).note == 45;
            }
            EXPECT_TRUE(stepHeld) << "step boundaries are not at multiples of " << stepLength;
            EXPECT_TRUE(releasedSteadily);
            if (rest)
            {
                EXPECT_EQ(open, 0);
            }
            else
            {
                EXPECT_NEAR(open, slide ? 5910 : 3810, 1);
                EXPECT_EQ(run.voice(0).stage, kel::synth::Engine::release) << "the closed gate releases the voice";
            }
        }
        EXPECT_EQ(run.pp.processor->stepShown.load(), 15);
    }
}

// The step length and the cycle of sixteen steps for each clock source: the
// "tempo" control with sync off, the host tempo of a stopped transport (limited
// to 300 BPM while the shown tempo stays the host's), and a triplet figure.
TEST(ProcessorPatterns, StepLengthFollowsTheClockSource)
{
    struct Case
    {
        const char* what;
        int pattern;
        bool sync;
        double hostBpm; // 0: no play head
        long stepLength;
        float tempoShown;
    };
    const Case cases[] = {
        { "sync off at 120", 1, false, 0.0, 6000, 120.0f },
        { "sync on, stopped host at 90", 1, true, 90.0, 8000, 90.0f },
        { "sync on, stopped host at 400", 1, true, 400.0, 2400, 400.0f },
        // Sixteen triplet steps: 64000 samples, 2 2/3 beats of 24000.
        { "triplets at 120: six steps a beat", 7, false, 0.0, 4000, 120.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PatternRun run(c.pattern, 120.0f, c.sync);
        if (c.hostBpm > 0.0)
            run.attach(c.hostBpm, 5.3, false);
        run.block(1, events({ { on(45), 0 } }));
        EXPECT_EQ(run.pp.processor->tempoShown.load(), c.tempoShown);
        EXPECT_FALSE(run.engine().clock().hostLocked);
        for (int k = 1; k <= 16; ++k)
        {
            run.playTo(k * c.stepLength);
            ASSERT_EQ(run.engine().step().index, k - 1) << "at sample " << run.played - 1;
            run.block(1);
            ASSERT_EQ(run.engine().step().index, k % 16) << "at sample " << run.played - 1;
        }
    }
}

// A second key pressed while the first is held does not restart the figure: it
// takes the current step's transposition, sounds at once if the gate is open
// (silent until the next step if not), and retriggers with the first key.
TEST(ProcessorPatterns, SecondKeyJoinsTheRunningFigure)
{
    struct Case
    {
        const char* what;
        long pressAt; // inside step 4 ("Chrome 303": +3 semitones, gate 3810 samples)
        bool gateOpen;
    };
    const Case cases[] = {
        { "gate open", 4 * 6000 + 500, true },
        { "gate closed", 4 * 6000 + 4500, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PatternRun run(1, 120.0f, false);
        run.block(1, events({ { on(45), 0 } }));
        run.playTo(c.pressAt);
        run.block(1, events({ { on(52), 0 } }));
        EXPECT_EQ(run.engine().step().index, 4);
        EXPECT_EQ(run.voice(1).note, 52);
        if (c.gateOpen)
        {
            EXPECT_TRUE(run.restartedFromSilence(1));
            EXPECT_FLOAT_EQ(run.voice(1).stepRatio, std::exp2(3.0f / 12.0f));
        }
        else
        {
            EXPECT_EQ(run.voice(1).stage, kel::synth::Engine::release);
            EXPECT_EQ(run.voice(1).env, 0.0f);
        }
        run.playTo(5 * 6000);
        EXPECT_EQ(run.engine().step().index, 4);
        EXPECT_EQ(run.voice(1).stage, kel::synth::Engine::release);
        run.block(1);
        EXPECT_EQ(run.engine().step().index, 5);
        EXPECT_TRUE(run.restartedFromSilence(0));
        EXPECT_TRUE(run.restartedFromSilence(1));
    }
}

// Locked to a playing host at 128 BPM: the step follows the host position, a
// continuing transport does not restart the held voice at a block start, and a
// loop from PPQ 8 back to 0 (or any jump, even within one step) triggers the
// step at the new position at the first sample of the block after the jump.
TEST(ProcessorPatterns, HostJumpsRetriggerAtTheFirstSampleAfterThem)
{
    constexpr double bpm = 128.0;
    constexpr int n = 512;
    const double blockQuarters = n * bpm / (60.0 * rate);
    struct Case
    {
        const char* what;
        double startPpq;
        bool jump;
        double jumpTo;
        int step;
        bool restart;
    };
    const Case cases[] = {
        { "loop from 8 back to 0", 8.0 - 3 * blockQuarters - 0.001, true, 0.0, 0, true },
        { "jump back inside the same step", 0.05, true, 0.06, 0, true },
        { "transport runs on", 0.05, false, 0.0, 0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PatternRun run(1, 120.0f, true);
        run.attach(bpm, c.startPpq, true);
        run.block(n, events({ { on(45), 0 } }));
        run.block(n);
        run.block(n);
        EXPECT_TRUE(run.engine().clock().hostLocked);
        const int stepBefore = run.engine().step().index;
        if (c.jump)
        {
            run.startPpq = c.jumpTo - static_cast<double>(run.played) * bpm / (60.0 * rate);
            if (c.startPpq > 7.0)
            {
                EXPECT_EQ(stepBefore, 15);
            }
        }
        run.block(1);
        EXPECT_EQ(run.engine().step().index, c.step);
        EXPECT_EQ(run.pp.processor->stepShown.load(), c.step);
        EXPECT_EQ(run.restartedFromSilence(0), c.restart) << "env " << run.voice(0).env;
        run.block(1);
        EXPECT_FALSE(run.restartedFromSilence(0));
    }
}

// Changing the pattern between blocks: free-running, the new figure starts
// over from step 0; locked, it keeps the host's step (here PPQ 1.35, step 5).
// Either way the held voice is retriggered at once.
TEST(ProcessorPatterns, ChangingThePatternRetriggersFreeFromStepZeroLockedOnTheHostStep)
{
    struct Case
    {
        const char* what;
        bool locked;
        int step;
    };
    const Case cases[] = {
        { "free", false, 0 },
        { "locked", true, 5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PatternRun run(1, 120.0f, c.locked);
        if (c.locked)
            run.attach(120.0, 0.0, true);
        run.block(1, events({ { on(45), 0 } }));
        run.playTo(5 * 6000 + 2400);
        ASSERT_EQ(run.engine().step().index, 5);
        EXPECT_EQ(run.engine().clock().hostLocked, c.locked);
        EXPECT_FALSE(run.restartedFromSilence(0));

        run.pp.set("pattern", 9.0f);
        run.block(1);
        EXPECT_EQ(run.engine().step().index, c.step);
        EXPECT_TRUE(run.restartedFromSilence(0));
        run.block(1);
        EXPECT_EQ(run.engine().step().index, c.step);
        EXPECT_FALSE(run.restartedFromSilence(0));
    }
}

// "Dominant 7" with a pattern: the voice renders its three chord oscillators
// at a major third, fifth and minor seventh above the transposed step pitch,
// and the output changes from the plain pattern but stays finite.
TEST(ProcessorPatterns, ChordModePlaysTheFigureAsChords)
{
    std::vector<float> outputs[2];
    const int chords[2] = { 0, 3 };
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE("chord " + std::to_string(chords[i]));
        PatternRun run(1, 120.0f, false);
        run.pp.set("chord", static_cast<float>(chords[i]));
        auto first = run.block(512, events({ { on(45), 0 } }));
        outputs[i] = channelOf(first, 0);
        while (run.played < 4 * 6000 + 100) // into step 4: +3 semitones
        {
            const auto b = run.block(512);
            const auto left = channelOf(b, 0);
            outputs[i].insert(outputs[i].end(), left.begin(), left.end());
        }
        ASSERT_EQ(run.engine().step().index, 4);
        EXPECT_FLOAT_EQ(run.voice(0).stepRatio, std::exp2(3.0f / 12.0f));

        const auto before = run.voice(0);
        run.block(1);
        const auto& after = run.voice(0);
        const auto advance = [](double from, double to) { return std::fmod(to - from + 1.0, 1.0); };
        const double root = advance(before.phase, after.phase);
        const int intervals[3] = { 4, 7, 10 };
        for (int j = 0; j < 3; ++j)
        {
            const double chord = advance(before.chordPhase[static_cast<size_t>(j)],
                                         after.chordPhase[static_cast<size_t>(j)]);
            if (chords[i] == 0)
            {
                EXPECT_EQ(chord, 0.0) << "no chord oscillators without a chord mode";
            }
            else
            {
                EXPECT_NEAR(chord / root, std::exp2(intervals[j] / 12.0), 1e-5) << "interval " << intervals[j];
            }
        }
    }
    ASSERT_EQ(outputs[0].size(), outputs[1].size());
    EXPECT_NE(outputs[0], outputs[1]);
    float peak = 0.0f;
    for (float s : outputs[1])
    {
        ASSERT_TRUE(std::isfinite(s));
        peak = std::max(peak, std::abs(s));
    }
    EXPECT_GT(peak, 0.001f);
}
