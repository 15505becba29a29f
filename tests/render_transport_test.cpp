#include "ParameterSettings.h"
#include "PluginProcessor.h"
#include "RenderLoop.h"

#include <gtest/gtest.h>

using namespace kelrender;

TEST(RenderTransport, TempoMapTurnsTimeIntoQuarterNotes)
{
    TempoMap map(120.0);
    map.addChange(4.0, 60.0);  // at 2 s
    map.addChange(6.0, 240.0); // at 4 s
    map.addChange(6.0, 180.0); // replaces the change at the same position

    EXPECT_DOUBLE_EQ(map.ppqAt(1.0), 2.0);
    EXPECT_DOUBLE_EQ(map.ppqAt(3.0), 5.0);
    EXPECT_DOUBLE_EQ(map.ppqAt(5.0), 9.0);
    EXPECT_DOUBLE_EQ(map.secondsAt(9.0), 5.0);
    EXPECT_DOUBLE_EQ(map.bpmAt(1.999), 120.0);
    EXPECT_DOUBLE_EQ(map.bpmAt(2.0), 60.0);
    EXPECT_DOUBLE_EQ(map.bpmAt(4.5), 180.0);
    EXPECT_EQ(map.points().size(), 3u);
}

TEST(RenderTransport, PlayHeadReportsAPlayingPositionAtTheBlockStart)
{
    SimulatedTransport transport(TempoMap(150.0), 48000.0);
    transport.setSample(96000);
    const auto info = transport.getPosition();
    ASSERT_TRUE(info.hasValue());
    EXPECT_TRUE(info->getIsPlaying());
    EXPECT_DOUBLE_EQ(*info->getBpm(), 150.0);
    EXPECT_DOUBLE_EQ(*info->getPpqPosition(), 5.0);
    EXPECT_DOUBLE_EQ(*info->getPpqPositionOfLastBarStart(), 4.0);
    EXPECT_EQ(*info->getTimeInSamples(), 96000);
}

// A held note on a pattern sound: the processor locks to the simulated
// transport and its step follows the transport's quarter notes.
TEST(RenderTransport, PatternsLockToTheSimulatedTransport)
{
    struct Case
    {
        double bpm;
        juce::int64 samples;
        int step; // sixteenth step of the last sample, floor(4 * ppq) mod 16
    };
    for (const auto& c : { Case { 120.0, 48000, 7 }, Case { 150.0, 48000, 9 }, Case { 90.0, 96000, 11 } })
    {
        KelvatroProcessor processor;
        processor.loadFactorySound(83, false); // "Psy Circuit": pattern 12, host sync on
        SimulatedTransport transport(TempoMap(c.bpm), 48000.0);
        const std::vector<TimedEvent> held = { { 0, juce::MidiMessage::noteOn(1, 45, (juce::uint8) 100) } };
        renderEvents(processor, transport, held, RenderSettings { 48000.0, 256, c.samples },
                     [](const juce::AudioBuffer<float>&, int) { return true; });

        EXPECT_TRUE(processor.hostLockShown.load()) << c.bpm;
        EXPECT_FLOAT_EQ(processor.tempoShown.load(), (float) c.bpm);
        EXPECT_EQ(processor.stepShown.load(), c.step) << c.bpm;
    }
}
