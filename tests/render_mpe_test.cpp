// MPE MIDI files through kelvatro-render: each note's pressure plays with the
// routing the command line sets, and a file's configuration message turns
// MPE on as a controller's would.

#include "render_program.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rendertest;

namespace
{

// Two notes on member channels 2 and 3 from 0.25 s to 1 s at 120 beats per
// minute; the first pressed fully from the start. With a configuration
// message (a lower zone of 15) on channel 1 first, when asked for.
void writeTwoNotes(const juce::File& file, bool configuration, bool pressure)
{
    juce::MidiMessageSequence track;
    auto at = [&track](juce::MidiMessage m, int tick) {
        m.setTimeStamp(tick);
        track.addEvent(m);
    };
    at(juce::MidiMessage::tempoMetaEvent(500000), 0);
    if (configuration)
        for (const auto& [number, value] : { std::pair { 101, 0 }, { 100, 6 }, { 6, 15 }, { 101, 127 }, { 100, 127 } })
            at(juce::MidiMessage::controllerEvent(1, number, value), 0);
    at(juce::MidiMessage::noteOn(2, 48, (juce::uint8) 100), 240);
    at(juce::MidiMessage::noteOn(3, 71, (juce::uint8) 100), 240);
    if (pressure)
        at(juce::MidiMessage::channelPressureChange(2, 127), 240);
    at(juce::MidiMessage::noteOff(2, 48), 960);
    at(juce::MidiMessage::noteOff(3, 71), 960);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(480);
    midi.addTrack(track);
    juce::FileOutputStream out(file);
    midi.writeTo(out, 0);
}

juce::AudioBuffer<float> render(const Scratch& s, const char* midi, juce::StringArray settings)
{
    const juce::String out = juce::String(midi) + "-" + juce::String(juce::Random::getSystemRandom().nextInt()) + ".wav";
    juce::StringArray args { "--midi", midi, "--tail", "0.1", "--bits", "32", "--quiet", "-o", out };
    args.addArray(settings);
    const auto run = runProgram(args, s.dir);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return readWav(s.dir.getChildFile(out));
}

bool sameSamples(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumSamples() != b.getNumSamples() || a.getNumChannels() != b.getNumChannels() || a.getNumSamples() == 0)
        return false;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample(c, i) != b.getSample(c, i))
                return false;
    return true;
}

} // namespace

TEST(RenderMpe, PressurePlaysWithTheRoutingSetAndTheFilesConfiguration)
{
    Scratch s("kelvatro-render-mpe");
    writeTwoNotes(s.dir.getChildFile("plain.mid"), true, false);
    writeTwoNotes(s.dir.getChildFile("pressed.mid"), true, true);
    writeTwoNotes(s.dir.getChildFile("unconfigured.mid"), false, true);
    const auto plain = render(s, "plain.mid", {});

    enum Expect
    {
        asPlain,
        louder,
        otherThanLouder
    };
    struct Case
    {
        const char* what;
        const char* midi;
        juce::StringArray settings;
        Expect expect;
    };
    const Case cases[] = {
        { "pressure on Level by default", "pressed.mid", {}, louder },
        { "no depth", "pressed.mid", { "--set", "pressureDepth=0" }, asPlain },
        { "pressure on Tone by name", "pressed.mid", { "--set", "pressureRoute=Tone" }, otherThanLouder },
        { "without the configuration message MPE stays off", "unconfigured.mid", {}, asPlain },
        { "the switch turns it on", "unconfigured.mid", { "--set", "mpe=1" }, louder },
    };
    const auto louderOne = render(s, "pressed.mid", {});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto x = render(s, c.midi, c.settings);
        ASSERT_EQ(x.getNumSamples(), plain.getNumSamples());
        const float rmsGain = x.getRMSLevel(0, 12000, 36000) / plain.getRMSLevel(0, 12000, 36000);
        switch (c.expect)
        {
            case asPlain: EXPECT_TRUE(sameSamples(x, plain)); break;
            case louder: EXPECT_GT(rmsGain, 1.2f); break;
            case otherThanLouder:
                EXPECT_FALSE(sameSamples(x, plain));
                EXPECT_FALSE(sameSamples(x, louderOne));
                break;
        }
    }
}
