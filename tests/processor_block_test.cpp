#include "processor_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

int firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return static_cast<int>(i);
    return -1;
}

int voicesPlaying(const kel::synth::Engine& e, int note)
{
    int n = 0;
    for (int i = 0; i < kel::synth::Engine::playableVoices; ++i)
        n += e.voices()[static_cast<size_t>(i)].note == note ? 1 : 0;
    return n;
}

bool silent(const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (b.getSample(ch, i) != 0.0f)
                return false;
    return true;
}

} // namespace

TEST(ProcessorBlock, NoteOnAndOffTakeEffectAtTheirSamplePositions)
{
    PlayedProcessor held, released;
    const auto a = held.block(64, events({ { on(60), 10 } }));
    const auto b = released.block(64, events({ { on(60), 10 }, { off(60), 20 } }));

    const auto left = channelOf(a, 0);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(left[static_cast<size_t>(i)], 0.0f) << i;
    EXPECT_NE(left[10], 0.0f);
    EXPECT_EQ(firstDifference(channelOf(a, 0), channelOf(b, 0)), 20);

    EXPECT_TRUE(held.engine().voices()[0].gate);
    EXPECT_FALSE(released.engine().voices()[0].gate);
    EXPECT_EQ(released.engine().voices()[0].note, 60);
    EXPECT_EQ(released.engine().voices()[0].stage, kel::synth::Engine::release);
}

TEST(ProcessorBlock, EventsAtOrBeyondTheBlockEndAreDropped)
{
    PlayedProcessor pp;
    juce::MidiBuffer midi = events({ { on(60), 16 }, { on(62), 40 } });
    juce::AudioBuffer<float> buffer(2, 16);
    pp.processor->processBlock(buffer, midi);
    EXPECT_TRUE(midi.isEmpty());
    EXPECT_EQ(voicesPlaying(pp.engine(), 60) + voicesPlaying(pp.engine(), 62), 0);
    EXPECT_TRUE(silent(buffer));
}

TEST(ProcessorBlock, ThirteenthAndFourteenthNotesStealTheOldestVoices)
{
    PlayedProcessor pp;
    juce::MidiBuffer midi;
    for (int i = 0; i < 12; ++i)
        midi.addEvent(on(40 + i), i);
    pp.block(32, midi);
    pp.block(32, events({ { on(80), 0 } }));
    EXPECT_EQ(pp.engine().voices()[0].note, 80);
    EXPECT_EQ(pp.engine().voices()[1].note, 41);
    pp.block(32, events({ { on(81), 5 } }));
    EXPECT_EQ(pp.engine().voices()[1].note, 81);
    EXPECT_EQ(pp.engine().voices()[2].note, 42);
    EXPECT_EQ(pp.engine().voices()[12].note, -1); // the audition voice is never taken
    EXPECT_EQ(pp.processor->voicesShown.load(), 12);
    // The legacy engine steals by the same rule among its own twelve slots.
    EXPECT_EQ(pp.processor->legacy.voices()[0].note, 80);
    EXPECT_EQ(pp.processor->legacy.voices()[1].note, 81);
}

TEST(ProcessorBlock, SameNoteTwiceTakesTwoVoicesAndOneNoteOffReleasesBoth)
{
    PlayedProcessor pp;
    pp.block(32, events({ { on(64), 0 }, { on(64), 3 } }));
    EXPECT_EQ(voicesPlaying(pp.engine(), 64), 2);
    pp.block(32, events({ { off(64), 0 } }));
    EXPECT_FALSE(pp.engine().voices()[0].gate);
    EXPECT_FALSE(pp.engine().voices()[1].gate);
}

TEST(ProcessorBlock, SustainPedalHoldsReleasedKeysUntilLifted)
{
    PlayedProcessor pp;
    pp.block(64, events({ { cc(64, 127), 0 }, { on(60), 1 }, { off(60), 30 } }));
    auto& v = pp.engine().voices()[0];
    EXPECT_FALSE(v.gate);
    EXPECT_TRUE(pp.engine().sustained(0));
    EXPECT_TRUE(pp.processor->legacy.sustained(0));
    for (int i = 0; i < 20; ++i)
        pp.block(512);
    EXPECT_EQ(v.note, 60);
    EXPECT_NE(v.stage, kel::synth::Engine::release);

    pp.block(64, events({ { cc(64, 63), 0 } }));
    EXPECT_FALSE(pp.engine().sustained(0));
    EXPECT_EQ(v.stage, kel::synth::Engine::release);
    for (int i = 0; i < 2000 && v.note >= 0; ++i)
        pp.block(512);
    EXPECT_EQ(v.note, -1);
}

TEST(ProcessorBlock, ResetAllControllersActsOnItsChannelOnly)
{
    PlayedProcessor pp;
    pp.block(32, events({ { bend(12000, 1), 0 }, { bend(3000, 3), 1 }, { cc(64, 127, 3), 2 }, { cc(1, 90, 3), 3 } }));
    const float ratio1 = pp.engine().bendRatio(0);
    EXPECT_NE(ratio1, 1.0f);
    EXPECT_NE(pp.engine().bendRatio(2), 1.0f);

    pp.block(32, events({ { cc(121, 0, 3), 0 } }));
    EXPECT_FALSE(pp.engine().sustained(2));
    EXPECT_FALSE(pp.processor->legacy.sustained(2));
    EXPECT_EQ(pp.processor->channelBend[2], 0.0f);
    EXPECT_EQ(pp.processor->channelMod[2], 0.0f);
    EXPECT_EQ(pp.engine().bendRatio(2), 1.0f);
    EXPECT_EQ(pp.processor->legacy.bend(2), 0.0f);
    EXPECT_EQ(pp.engine().bendRatio(0), ratio1);
}

TEST(ProcessorBlock, PitchWheelBendsPerRoute)
{
    struct Case
    {
        const char* what;
        int route;
        int range;
        float depth;
        bool screen; // on-screen wheel at +1 instead of MIDI 16383
        float ratio;
        float legacyBend;
    };
    const float fullMidi = 8191.0f / 8192.0f;
    const Case cases[] = {
        { "Pitch, range 2", 0, 2, 1.0f, false, std::exp2((2.0f * fullMidi * 1.0f) / 12.0f), 2.0f * fullMidi },
        { "Galaxy X", 1, 2, 1.0f, false, 1.0f, 0.0f },
        { "FX Flood", 6, 12, 1.0f, false, 1.0f, 0.0f },
        { "Pitch, range 24, full", 0, 24, 1.0f, true, 4.0f, 2.0f },
        { "Pitch, depth 0.5", 0, 12, 0.5f, true, std::exp2(6.0f / 12.0f), 2.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlayedProcessor pp;
        pp.set("pitchRoute", static_cast<float>(c.route));
        pp.set("bendRange", static_cast<float>(c.range));
        pp.set("pitchDepth", c.depth);
        if (c.screen)
        {
            pp.processor->screenPitch = 1.0f;
            pp.processor->screenPitchChanged = true;
            pp.block(16);
        }
        else
        {
            pp.block(16, events({ { bend(16383), 0 } }));
        }
        EXPECT_FLOAT_EQ(pp.engine().bendRatio(0), c.ratio);
        EXPECT_FLOAT_EQ(pp.processor->legacy.bend(0), c.legacyBend);
        EXPECT_EQ(pp.engine().bendRatio(1), 1.0f);
        EXPECT_FLOAT_EQ(pp.processor->pitchShown.load(), c.screen ? 1.0f : fullMidi);
    }
}

TEST(ProcessorBlock, AllNotesOffSilencesVoicesButKeepsTheBend)
{
    PlayedProcessor pp;
    pp.block(64, events({ { bend(16383), 0 }, { on(60), 1 }, { on(64), 2 } }));
    const float bent = pp.engine().bendRatio(0);
    ASSERT_GT(bent, 1.0f);

    pp.block(64, events({ { cc(123, 0), 10 } }));
    EXPECT_EQ(voicesPlaying(pp.engine(), 60) + voicesPlaying(pp.engine(), 64), 0);
    EXPECT_EQ(pp.engine().bendRatio(0), bent);
    EXPECT_FLOAT_EQ(pp.processor->pitchShown.load(), 8191.0f / 8192.0f);

    pp.block(64, events({ { on(67), 0 } }));
    EXPECT_EQ(voicesPlaying(pp.engine(), 67), 1);
    EXPECT_EQ(pp.engine().bendRatio(0), bent);

    pp.block(64, events({ { cc(120, 0), 0 } }));
    EXPECT_EQ(voicesPlaying(pp.engine(), 67), 0);
}

TEST(ProcessorBlock, PanicSilencesFromTheNextBlockAndForgetsKeysAndBends)
{
    PlayedProcessor pp;
    pp.processor->keyboardState.noteOn(1, 72, 0.8f);
    pp.block(256, events({ { on(60), 0 }, { bend(1000), 0 }, { cc(1, 100), 0 } }));
    EXPECT_EQ(voicesPlaying(pp.engine(), 72), 1); // the on-screen key joined the block's MIDI
    EXPECT_FALSE(silent(pp.block(256)));

    pp.processor->panicRequest = true;
    EXPECT_TRUE(silent(pp.block(256)));
    EXPECT_FALSE(pp.processor->panicRequest.load());
    EXPECT_FALSE(pp.processor->keyboardState.isNoteOn(1, 72));
    EXPECT_EQ(pp.engine().bendRatio(0), 1.0f);
    EXPECT_EQ(pp.processor->pitchShown.load(), 0.0f);
    EXPECT_EQ(pp.processor->modShown.load(), 0.0f);

    pp.block(256, events({ { off(60), 0 } }));
    EXPECT_EQ(voicesPlaying(pp.engine(), 60), 0);
    EXPECT_TRUE(silent(pp.block(256)));
}

TEST(ProcessorBlock, AuditionVoicePlaysBesideHeldKeysAndReleasesAlone)
{
    for (const bool keyHeld : { false, true })
    {
        SCOPED_TRACE(keyHeld ? "with a key held" : "alone");
        PlayedProcessor pp;
        if (keyHeld)
            pp.block(32, events({ { on(48), 0 } }));
        pp.processor->auditionRequest = true;
        const auto& a = pp.engine().voices()[kel::synth::Engine::auditionVoice];

        // An empty block starts the voice without rendering it: its noise
        // state is still the seeded one.
        pp.block(0);
        const std::uint64_t age = keyHeld ? 2 : 1; // the voice counter restarts at prepareToPlay
        EXPECT_EQ(a.age, age);
        EXPECT_EQ(pp.engine().voiceCounter(), age);
        auto reference = std::make_unique<kel::synth::Engine>();
        for (std::uint64_t started = 1; started < age; ++started)
        {
            kel::synth::Engine::Voice earlier;
            reference->startVoice(earlier, 60, 17, 0.75f);
        }
        kel::synth::Engine::Voice seeded;
        reference->startVoice(seeded, 60, 17, 0.75f);
        EXPECT_EQ(a.random, seeded.random);

        const auto sound = pp.block(256);
        EXPECT_EQ(a.note, 60);
        EXPECT_EQ(a.channel, 17);
        EXPECT_TRUE(a.gate);
        EXPECT_EQ(a.frequency, 261.6255653005986);
        EXPECT_EQ(a.velocity, 0.75f);
        EXPECT_FALSE(silent(sound));
        EXPECT_EQ(pp.processor->voicesShown.load(), keyHeld ? 1 : 0);
        EXPECT_TRUE(pp.processor->auditionRequest.load()); // read, not consumed

        pp.processor->auditionRequest = false;
        pp.block(32);
        EXPECT_FALSE(pp.engine().voices()[kel::synth::Engine::auditionVoice].gate);
        if (keyHeld)
        {
            EXPECT_TRUE(pp.engine().voices()[0].gate);
        }
    }
}

TEST(ProcessorBlock, AuditionIsIgnoredWithTheLegacyEngine)
{
    PlayedProcessor pp;
    pp.set("engine", 0.0f);
    pp.block(64);
    for (int i = 0; i < 4; ++i)
        pp.block(512);
    pp.processor->auditionRequest = true;
    const auto b = pp.block(512);
    EXPECT_EQ(pp.engine().voices()[kel::synth::Engine::auditionVoice].note, -1);
    EXPECT_TRUE(silent(b));
}

TEST(ProcessorBlock, MonoBusGetsTheMidOfStereoAndExtraChannelsStaySilent)
{
    const auto midi = events({ { on(57), 0 }, { on(64), 100 } });
    PlayedProcessor stereo, mono, quad;
    const auto s = stereo.block(512, midi, 2);
    const auto m = mono.block(512, midi, 1);
    const auto q = quad.block(512, midi, 4);
    for (int i = 0; i < 512; ++i)
    {
        EXPECT_EQ(m.getSample(0, i), (s.getSample(0, i) + s.getSample(1, i)) / 2.0f) << i;
        EXPECT_EQ(q.getSample(0, i), s.getSample(0, i));
        EXPECT_EQ(q.getSample(1, i), s.getSample(1, i));
        EXPECT_EQ(q.getSample(2, i), 0.0f);
        EXPECT_EQ(q.getSample(3, i), 0.0f);
    }
    EXPECT_NE(s.getSample(0, 300), s.getSample(1, 300));
}

// With every effect amount at 0 the chain passes the mix through, so the
// output is tanh(1.25 x gain x pan x voice) and the pan law can be read back.
TEST(ProcessorBlock, EachNoteIsPannedByItsNoteAndGeneFifteen)
{
    for (const int note : { 36, 60, 61, 95 })
    {
        SCOPED_TRACE(note);
        PlayedProcessor pp;
        for (const char* id : { "shatter", "resonator", "space", "halo" })
            pp.set(id, 0.0f);
        pp.processor->prepareToPlay(48000.0, 512);
        pp.processor->synth.setDcBlocking(false); // the ratio is read back through the output saturation alone
        const auto b = pp.block(512, events({ { on(note), 0 } }));

        const float g15 = pp.engine().liveGenome()[15];
        const float p = std::sin(1.73f * static_cast<float>(note) + 5.3f * g15) * 0.33f + 0.5f;
        const double expected = std::sqrt(static_cast<double>(p) / (1.0 - p));
        int checked = 0;
        for (int i = 0; i < 512; ++i)
        {
            const double l = std::atanh(static_cast<double>(b.getSample(0, i)));
            const double r = std::atanh(static_cast<double>(b.getSample(1, i)));
            if (std::abs(l) < 1e-3)
                continue;
            EXPECT_NEAR(r / l, expected, 1e-4 * expected) << i;
            ++checked;
        }
        EXPECT_GT(checked, 100);
    }
}

TEST(ProcessorBlock, EmptyBlockHandlesNoMidiAndPublishesZeroPeak)
{
    PlayedProcessor pp;
    pp.block(256, events({ { on(60), 0 } }));
    ASSERT_GT(pp.processor->meterPeak.load(), 0.0f);
    juce::MidiBuffer midi = events({ { on(62), 0 } });
    juce::AudioBuffer<float> empty(2, 0);
    pp.processor->processBlock(empty, midi);
    EXPECT_EQ(pp.processor->meterPeak.load(), 0.0f);
    EXPECT_EQ(voicesPlaying(pp.engine(), 62), 0);
    EXPECT_TRUE(midi.isEmpty());
}

// Hosts may send empty blocks between real ones; on-screen key presses and
// releases made meanwhile must reach the next block that plays.
TEST(ProcessorBlock, OnScreenKeysWaitThroughAnEmptyBlock)
{
    PlayedProcessor pp;
    juce::AudioBuffer<float> empty(2, 0);
    juce::MidiBuffer none;

    pp.processor->keyboardState.noteOn(1, 72, 0.8f);
    pp.processor->processBlock(empty, none);
    pp.block(64);
    EXPECT_EQ(voicesPlaying(pp.engine(), 72), 1);
    EXPECT_TRUE(pp.engine().voices()[0].gate);

    pp.processor->keyboardState.noteOff(1, 72, 0.0f);
    pp.processor->processBlock(empty, none);
    pp.block(64);
    EXPECT_FALSE(pp.engine().voices()[0].gate);
    EXPECT_EQ(pp.engine().voices()[0].stage, kel::synth::Engine::release);
}

TEST(ProcessorBlock, ProcessingBeforePrepareIsSilentAndSafe)
{
    KelvatroProcessor p;
    juce::AudioBuffer<float> buffer(2, 128);
    buffer.applyGain(0.0f);
    buffer.setSample(0, 5, 0.5f);
    juce::MidiBuffer midi = events({ { on(60), 0 }, { cc(123, 0), 3 } });
    p.processBlock(buffer, midi);
    EXPECT_TRUE(silent(buffer));
    EXPECT_TRUE(midi.isEmpty());
}

TEST(ProcessorBlock, SampleRatesOutsideTheRangeAreClamped)
{
    struct Case
    {
        double host;
        double engine;
    };
    for (const Case c : { Case { 4000.0, 8000.0 }, Case { 384000.0, 192000.0 }, Case { 44100.0, 44100.0 } })
    {
        SCOPED_TRACE(c.host);
        PlayedProcessor pp(c.host, 256);
        EXPECT_EQ(pp.engine().sampleRate(), c.engine);
        EXPECT_EQ(pp.processor->legacy.getSampleRate(), c.engine);
        EXPECT_EQ(pp.processor->legacy.delayLength(), static_cast<size_t>(c.engine * 0.73) + 1);
        const auto b = pp.block(256, events({ { on(69), 0 } }));
        float peak = 0.0f;
        for (int i = 0; i < 256; ++i)
        {
            ASSERT_TRUE(std::isfinite(b.getSample(0, i)));
            peak = std::max(peak, std::abs(b.getSample(0, i)));
        }
        EXPECT_GT(peak, 0.0f);
    }
}

TEST(ProcessorBlock, PublishedDisplayValues)
{
    PlayedProcessor pp;
    const auto b = pp.block(100, events({ { on(60), 0 }, { cc(1, 127), 50 } }));
    float peak = 0.0f;
    for (int i = 0; i < 100; ++i)
        peak = std::max({ peak, std::abs(b.getSample(0, i)), std::abs(b.getSample(1, i)) });
    EXPECT_EQ(pp.processor->meterPeak.load(), peak);
    EXPECT_EQ(pp.processor->scopeWrite.load(), 4); // samples 0, 32, 64 and 96
    EXPECT_EQ(pp.processor->scope[3].load(), (b.getSample(0, 96) + b.getSample(1, 96)) / 2.0f);
    EXPECT_EQ(pp.processor->modShown.load(), 1.0f);
    EXPECT_EQ(pp.processor->voicesShown.load(), 1);
    EXPECT_EQ(pp.processor->tempoShown.load(), pp.get("tempo"));
    EXPECT_FALSE(pp.processor->hostTempoShown.load());
    EXPECT_FALSE(pp.processor->hostLockShown.load());

    for (int i = 0; i < 8; ++i)
        pp.block(100);
    EXPECT_EQ(pp.processor->scopeWrite.load(), (4 + 8 * 4) % 128);
}

TEST(ProcessorBlock, WheelResetAndScreenWheelsAreConsumedAtBlockStart)
{
    PlayedProcessor pp;
    pp.block(16, events({ { bend(0), 0 }, { cc(1, 64, 5), 0 } }));
    EXPECT_EQ(pp.processor->modShown.load(), 64.0f / 127.0f);

    pp.processor->screenMod = 0.25f;
    pp.processor->screenModChanged = true;
    pp.block(16);
    EXPECT_EQ(pp.processor->modShown.load(), 0.25f);
    EXPECT_FALSE(pp.processor->screenModChanged.load());

    pp.processor->wheelResetRequest = true;
    pp.block(16);
    EXPECT_EQ(pp.processor->modShown.load(), 0.0f);
    EXPECT_EQ(pp.processor->channelMod[4], 0.0f);
    EXPECT_FALSE(pp.processor->wheelResetRequest.load());
}

// A second prepareToPlay (new rate or block size) puts every piece of sound
// state back to rest and takes the current parameters at once; the panic and
// snap requests wait for the next block.
TEST(ProcessorBlock, PrepareAgainResetsSoundStateAndKeepsPanicAndSnap)
{
    PlayedProcessor pp;
    pp.set("pattern", 2.0f);
    pp.processor->keyboardState.noteOn(1, 70, 0.5f);
    pp.block(512, events({ { on(60), 0 }, { cc(64, 127, 2), 1 }, { bend(15000), 2 }, { cc(1, 99, 4), 3 } }));
    pp.processor->auditionRequest = true;
    pp.block(512);
    ASSERT_GE(pp.processor->stepShown.load(), 0);
    ASSERT_GT(pp.processor->meterPeak.load(), 0.0f);
    ASSERT_GT(pp.processor->voicesShown.load(), 0);

    pp.set("matter", pp.get("matter") < 0.5f ? 0.9f : 0.1f);
    pp.processor->panicRequest = true;
    pp.processor->snapRequest = true;
    pp.processor->wheelResetRequest = true;
    pp.processor->screenPitchChanged = true;
    pp.processor->prepareToPlay(44100.0, 128);

    auto& e = pp.engine();
    for (const auto& v : e.voices())
        EXPECT_EQ(v.note, -1);
    for (const auto& v : pp.processor->legacy.voices())
        EXPECT_EQ(v.note, -1);
    EXPECT_FALSE(e.sustained(1));
    EXPECT_FALSE(pp.processor->legacy.sustained(1));
    EXPECT_EQ(e.bendRatio(0), 1.0f);
    EXPECT_EQ(pp.processor->legacy.bend(0), 0.0f);
    EXPECT_EQ(e.voiceCounter(), 0u);
    EXPECT_EQ(e.step().index, -1);
    EXPECT_EQ(e.liveControls().matter, pp.get("matter")); // snapped, not glided
    EXPECT_FALSE(pp.processor->keyboardState.isNoteOn(1, 70));
    EXPECT_EQ(pp.processor->channelBend[0], 0.0f);
    EXPECT_EQ(pp.processor->channelMod[3], 0.0f);
    EXPECT_EQ(pp.processor->pitchShown.load(), 0.0f);
    EXPECT_FALSE(pp.processor->screenPitchChanged.load());
    EXPECT_FALSE(pp.processor->wheelResetRequest.load());
    EXPECT_FALSE(pp.processor->auditionRequest.load());
    EXPECT_EQ(pp.processor->stepShown.load(), -1);
    EXPECT_EQ(pp.processor->meterPeak.load(), 0.0f);
    EXPECT_EQ(pp.processor->voicesShown.load(), 0);
    EXPECT_EQ(pp.processor->scopeWrite.load(), 0);
    for (const auto& s : pp.processor->scope)
        EXPECT_EQ(s.load(), 0.0f);
    EXPECT_TRUE(pp.processor->panicRequest.load());
    EXPECT_TRUE(pp.processor->snapRequest.load());
}
