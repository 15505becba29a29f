// The instrument core without the framework: MIDI bytes, the window's
// requests and the block's segments reach both engines as they should.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "FactorySounds.h"
#include "Synth.h"

namespace
{

using Bytes = std::vector<std::uint8_t>;

struct SynthFixture : ::testing::Test
{
    kel::synth::Synth synth;
    kel::sound::Controls controls = kel::sound::factorySoundControls(48);

    void SetUp() override { synth.prepare(48000.0, controls); }

    void begin(const kel::synth::BlockRequests& r = {}, int length = 256)
    {
        synth.beginBlock(controls, r, kel::player::HostPosition {}, length);
    }

    void midi(const Bytes& b, int at = 0) { synth.handleMidi(b.data(), static_cast<int>(b.size()), at); }

    int playing(int note, int channel = 1) const
    {
        int n = 0;
        for (const auto& v : synth.engine().voices())
            n += v.note == note && v.channel == channel && v.gate ? 1 : 0;
        return n;
    }

    std::vector<float> render(int n)
    {
        std::vector<float> l(static_cast<std::size_t>(n));
        std::vector<float> r(static_cast<std::size_t>(n));
        synth.render(l.data(), r.data(), n);
        return l;
    }
};

TEST_F(SynthFixture, NoteMessagesStartAndReleaseBothEngines)
{
    begin();
    midi({ 0x92, 60, 100 });
    EXPECT_EQ(playing(60, 3), 1);
    EXPECT_EQ(synth.legacy().activeVoices(), 1);
    EXPECT_FLOAT_EQ(synth.engine().voices()[0].velocity, 100.0f / 127.0f);

    struct Release
    {
        const char* what;
        Bytes bytes;
    };
    const Release releases[] = { { "note off", { 0x82, 60, 64 } }, { "note on at velocity 0", { 0x92, 60, 0 } } };
    for (const auto& r : releases)
    {
        midi({ 0x92, 60, 100 });
        midi(r.bytes);
        EXPECT_EQ(playing(60, 3), 0) << r.what;
    }
}

TEST_F(SynthFixture, MessagesThatAreNotForItChangeNothing)
{
    begin();
    const Bytes ignored[] = {
        { 0xF8 },                // clock
        { 0xFE },                // active sensing
        { 0x3C, 0x64 },          // running status data
        { 0xB0, 7, 100 },        // volume: not a controller of ours
        { 0x90, 200, 100 },      // not a note number
        { 0xC0, 5 },             // program change
    };
    for (const auto& b : ignored)
        midi(b);
    for (const auto& v : synth.engine().voices())
        EXPECT_EQ(v.note, -1);
    EXPECT_EQ(synth.pitchWheel(), 0.0f);
    EXPECT_EQ(synth.modWheel(), 0.0f);
}

TEST_F(SynthFixture, ControllersOfEachChannel)
{
    begin();
    midi({ 0xE1, 0x00, 0x60 });  // channel 2, bend up by half
    EXPECT_FLOAT_EQ(synth.channelBends()[1], 0.5f);
    EXPECT_EQ(synth.latestBendChannel(), 1);
    EXPECT_FLOAT_EQ(synth.pitchWheel(), 0.5f);
    // Twelve semitones of range at full depth: half a wheel is six semitones.
    EXPECT_NEAR(synth.engine().bendRatio(1), std::exp2(0.5 * controls.bendRange / 12.0), 1e-6);
    EXPECT_EQ(synth.legacy().bend(1), kel::legacy::Engine::maxBend); // the first version's limit

    midi({ 0xB2, 1, 127 });  // mod wheel, channel 3
    EXPECT_FLOAT_EQ(synth.modWheel(), 1.0f);
    midi({ 0xB1, 64, 64 });  // pedal down, channel 2
    EXPECT_TRUE(synth.engine().sustained(1));
    EXPECT_TRUE(synth.legacy().sustained(1));

    midi({ 0xB1, 121, 0 });  // reset all controllers, channel 2
    EXPECT_FALSE(synth.engine().sustained(1));
    EXPECT_EQ(synth.channelBends()[1], 0.0f);
    EXPECT_EQ(synth.engine().bendRatio(1), 1.0f);
    EXPECT_FLOAT_EQ(synth.channelMods()[2], 1.0f); // another channel's wheel stays
}

TEST_F(SynthFixture, AllNotesOffResetsTheSoundAndCancelsTheAudition)
{
    kel::synth::BlockRequests audition;
    audition.audition = true;
    begin(audition);
    midi({ 0x90, 48, 90 });
    EXPECT_TRUE(synth.engine().voices()[kel::synth::Engine::auditionVoice].gate);
    render(64);

    midi({ 0xB0, 123, 0 }, 64);
    for (const auto& v : synth.engine().voices())
        EXPECT_EQ(v.note, -1);
    EXPECT_TRUE(synth.auditionCancelled());

    // Still requested: it stays off until the request is let go and made again.
    begin(audition);
    EXPECT_FALSE(synth.engine().voices()[kel::synth::Engine::auditionVoice].gate);
    begin();
    EXPECT_FALSE(synth.auditionCancelled());
    begin(audition);
    EXPECT_TRUE(synth.engine().voices()[kel::synth::Engine::auditionVoice].gate);
}

TEST_F(SynthFixture, WindowRequestsAtTheBlockStart)
{
    begin();
    midi({ 0x90, 60, 100 });
    midi({ 0xE0, 0x00, 0x60 });

    kel::synth::BlockRequests screen;
    screen.screenPitch = true;
    screen.screenPitchValue = -0.25f;
    screen.screenMod = true;
    screen.screenModValue = 0.75f;
    begin(screen);
    EXPECT_FLOAT_EQ(synth.pitchWheel(), -0.25f);
    EXPECT_FLOAT_EQ(synth.modWheel(), 0.75f);

    kel::synth::BlockRequests wheels;
    wheels.wheelReset = true;
    begin(wheels);
    EXPECT_EQ(synth.pitchWheel(), 0.0f);
    EXPECT_EQ(synth.modWheel(), 0.0f);
    EXPECT_EQ(playing(60), 1); // notes play on

    kel::synth::BlockRequests panic;
    panic.panic = true;
    begin(panic);
    EXPECT_EQ(playing(60), 0);

    controls.matter = 0.95f;
    kel::synth::BlockRequests snap;
    snap.snap = true;
    begin(snap);
    EXPECT_EQ(synth.engine().liveControls().matter, 0.95f);
}

TEST_F(SynthFixture, RendersTheSelectedEngineAndCountsItsVoices)
{
    for (const int kind : { 1, 0 })
    {
        SCOPED_TRACE(kind);
        controls = kel::sound::factorySoundControls(48);
        controls.engine = kind;
        synth.prepare(48000.0, controls);
        begin();
        for (const int note : { 48, 52, 55 })
            midi({ 0x90, static_cast<std::uint8_t>(note), 100 });
        double energy = 0.0;
        for (int i = 0; i < 40; ++i)
            for (float s : render(256))
                energy += static_cast<double>(s) * s;
        EXPECT_GT(energy, 1e-3);
        EXPECT_EQ(synth.soundingVoices(), 3);
        const bool currentEngineMoved = synth.engine().voices()[0].phase != 0.0;
        EXPECT_EQ(currentEngineMoved, kind == 1);
    }
}

} // namespace
