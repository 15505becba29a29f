// The window and the audio thread through the bridge: requests go one way,
// published values the other, and the window shows what will play.

#include "processor_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

TEST(WindowBridge, WheelsShownBeforeTheAudioThreadTakesWhatWasSent)
{
    struct Case
    {
        const char* what;
        bool reset;
        bool pitchSent;
        bool modSent;
        float pitch;
        float mod;
    };
    const Case cases[] = {
        { "nothing pending: what plays", false, false, false, 0.25f, 0.5f },
        { "a sent pitch", false, true, false, -0.75f, 0.5f },
        { "a sent mod", false, false, true, 0.25f, 0.9f },
        { "a reset beats what was sent", true, true, true, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        WindowBridge b;
        b.published.pitch = 0.25f;
        b.published.mod = 0.5f;
        b.requests.screenPitch = -0.75f;
        b.requests.screenMod = 0.9f;
        b.requests.screenPitchChanged = c.pitchSent;
        b.requests.screenModChanged = c.modSent;
        b.requests.wheelReset = c.reset;
        EXPECT_EQ(b.pitchWheelShown(), c.pitch) << c.what;
        EXPECT_EQ(b.modWheelShown(), c.mod) << c.what;
    }
}

// The audio thread takes requests; it never raises or lowers one the window
// holds. An audition the window holds through a panic or an all-notes-off
// stays silent until the window lets it go and asks again.
TEST(WindowBridge, HeldAuditionWaitsForTheWindowToAskAgain)
{
    struct Case
    {
        const char* what;
        std::function<void(PlayedProcessor&)> cut;
    };
    const Case cases[] = {
        { "panic", [](PlayedProcessor& pp) { pp.processor->bridge.requests.panic = true; pp.block(64); } },
        { "all notes off", [](PlayedProcessor& pp) { pp.block(64, events({ { juce::MidiMessage::allNotesOff(1), 10 } })); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlayedProcessor pp;
        auto& audition = pp.processor->bridge.requests.audition;
        const auto& voice = pp.engine().voices()[kel::synth::Engine::auditionVoice];
        audition = true;
        pp.block(64);
        ASSERT_TRUE(voice.gate);

        c.cut(pp);
        EXPECT_TRUE(audition.load()) << "the window's request is the window's";
        pp.block(64);
        EXPECT_FALSE(voice.gate);

        audition = false;
        pp.block(64);
        audition = true;
        pp.block(64);
        EXPECT_TRUE(voice.gate);
    }
}

TEST(WindowBridge, PublishedValuesFollowTheBlock)
{
    PlayedProcessor pp;
    auto& published = pp.processor->bridge.published;
    pp.block(512, events({ { on(60), 0 }, { on(64), 0 }, { bend(12288), 100 }, { cc(1, 127), 200 } }));
    EXPECT_EQ(published.voices.load(), 2);
    EXPECT_GT(published.meterPeak.load(), 0.0f);
    EXPECT_FLOAT_EQ(published.pitch.load(), 0.5f);
    EXPECT_FLOAT_EQ(published.mod.load(), 1.0f);
    EXPECT_EQ(published.scopeWrite.load(), 512 / 32);
}

} // namespace
