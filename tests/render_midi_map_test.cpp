// The renderer with learned controllers: a map file or a state file's
// mappings make a MIDI file's controller moves move their parameters.

#include "render_program.h"

#include "PluginProcessor.h"

#include <gtest/gtest.h>

using namespace rendertest;

namespace
{

// A controller 20 sweep (127, 64, 0) at the start, then note 60 from 0.5 s to 0.75 s.
void writeSweepThenNote(const juce::File& file)
{
    juce::MidiMessageSequence sweep;
    int tick = 0;
    for (const int value : { 127, 64, 0 })
    {
        auto move = juce::MidiMessage::controllerEvent(2, 20, value);
        move.setTimeStamp(tick);
        tick += 10;
        sweep.addEvent(move);
    }
    writeOneNote(file, 500000, sweep);
}

constexpr const char* mapText = "kelvatro-midimap 1\ncc 20 matter 0.25 0.75 inverted\nend\n";

juce::AudioBuffer<float> render(const Scratch& s, juce::StringArray args, const char* out)
{
    args.addArray({ "--sound", "12", "--midi", "sweep.mid", "--tail", "0.5", "--bits", "32", "-q", "-o", out });
    const auto run = runProgram(args, s.dir);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return readWav(s.dir.getChildFile(out));
}

// The largest difference in the note, which starts half a second in, well
// after the sweep.
float noteDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumSamples() != b.getNumSamples() || a.getNumSamples() == 0)
        return 1.0f;
    float most = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 24000; i < a.getNumSamples(); ++i)
            most = std::max(most, std::abs(a.getSample(ch, i) - b.getSample(ch, i)));
    return most;
}

} // namespace

TEST(RenderMidiMap, LearnedControllerMoveRendersAsTheSetOfItsEndValue)
{
    Scratch s;
    writeSweepThenNote(s.dir.getChildFile("sweep.mid"));
    ASSERT_TRUE(s.dir.getChildFile("pads.kelvatro-midimap").replaceWithText(mapText));

    const auto set = render(s, { "--set", "matter=0.75" }, "set.wav");
    const auto mapped = render(s, { "--midi-map", "pads.kelvatro-midimap" }, "mapped.wav");
    const auto plain = render(s, {}, "plain.wav");
    // A set value plays from the first sample; a controller's move glides
    // there as any parameter change does, and the glide's last float steps
    // are still settling half a second on (about -110 dB).
    constexpr float settled = 1e-5f;
    EXPECT_LT(noteDifference(mapped, set), settled);
    EXPECT_GT(noteDifference(plain, set), 0.01f) << "the sweep moves nothing without the map";

    // A host state with the mapping: its controllers apply as the file's do.
    KelvatroProcessor processor;
    processor.loadFactorySound(12, false);
    ASSERT_EQ(processor.midiLearning.readText(mapText), "");
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    ASSERT_TRUE(s.dir.getChildFile("session.state").replaceWithData(state.getData(), state.getSize()));
    const auto run = runProgram({ "--state", "session.state", "--midi", "sweep.mid", "--tail", "0.5", "--bits", "32", "-q",
                                  "-o", "state.wav" },
                                s.dir);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_LT(noteDifference(readWav(s.dir.getChildFile("state.wav")), set), settled);
}

TEST(RenderMidiMap, BadMapFileIsRefusedInOneLine)
{
    Scratch s;
    writeSweepThenNote(s.dir.getChildFile("sweep.mid"));
    struct Case
    {
        const char* name;
        const char* text; // nullptr: no such file
    };
    const Case cases[] = {
        { "missing", nullptr },
        { "not ours", "MThd" },
        { "unknown parameter", "kelvatro-midimap 1\ncc 20 matterr 0 1\nend\n" },
        { "truncated", "kelvatro-midimap 1\ncc 20 matter 0 1\n" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.text != nullptr)
            ASSERT_TRUE(s.dir.getChildFile("bad.kelvatro-midimap").replaceWithText(c.text));
        else
            s.dir.getChildFile("bad.kelvatro-midimap").deleteFile();
        const auto run = runProgram({ "--midi", "sweep.mid", "--midi-map", "bad.kelvatro-midimap", "-q", "-o", "out.wav" }, s.dir);
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_TRUE(run.output.startsWith("kelvatro-render: --midi-map bad.kelvatro-midimap: ")) << run.output;
        EXPECT_EQ(run.output.trimEnd().indexOfChar('\n'), -1) << run.output;
        EXPECT_FALSE(s.dir.getChildFile("out.wav").exists());
    }
    EXPECT_EQ(runProgram({ "--midi-map" }, s.dir).exitCode, 2);
}
