// kelvatro-render in a tuning: --scale and --keyboard-map set the pitch of
// every key (read back from the render's spectrum), a MIDI file's tuning
// messages retune its notes, and a file that cannot be used is refused with
// one line and nothing written.

#include "render_program.h"

#include "PluginProcessor.h"

#include "fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace rendertest;

namespace
{

const char* const sevenEqual = "7 equal\n7\n171.428571\n342.857143\n514.285714\n685.714286\n857.142857\n1028.571429\n2/1\n";
const char* const middleAt300 = "0\n0\n127\n60\n60\n300.0\n1\n";

// A plain tone: no pattern, drift, vibrato or effects.
juce::StringArray plainSound()
{
    return { "--sound", "48", "--set", "pattern=0", "--set", "motion=0", "--set", "resonator=0",
             "--set",   "halo=0", "--set", "space=0", "--set", "vibrato=0", "--quiet" };
}

// Key `key` held from 0.5 s to 2.5 s, after the messages (at its start).
void writeHeldKey(const juce::File& file, int key, const std::vector<std::vector<juce::uint8>>& sysex = {})
{
    juce::MidiMessageSequence before;
    for (const auto& bytes : sysex)
        before.addEvent(juce::MidiMessage::createSysExMessage(bytes.data(), (int) bytes.size()), 0.0);
    writeOneNote(file, 500000, before, key, 2400);
}

// The pitch near `expected` from 0.75 s to 2.1 s of the render.
double pitchNear(const juce::File& wav, double expected)
{
    const auto b = readWav(wav);
    std::vector<float> s(1 << 16);
    if (b.getNumSamples() < 36000 + (int) s.size())
        return 0.0;
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = b.getSample(0, 36000 + (int) i);
    return partialNear(s, 48000.0, expected);
}

double cents(double f, double reference)
{
    return 1200.0 * std::log2(f / reference);
}

TEST(RenderTuning, ScaleAndMappingSetThePitchWithinHalfACent)
{
    Scratch s;
    s.dir.getChildFile("seven.scl").replaceWithText(sevenEqual);
    s.dir.getChildFile("at300.kbm").replaceWithText(middleAt300);
    writeHeldKey(s.dir.getChildFile("key62.mid"), 62);

    struct Case
    {
        juce::StringArray tuning;
        double hz; // key 62
    };
    const Case cases[] = {
        { {}, 293.6648 },                                                       // 440 * 2^(-7/12)
        { { "--scale", "seven.scl" }, 261.6256 * std::pow(2.0, 2.0 / 7.0) },    // two degrees above middle C
        { { "--scale", "seven.scl", "--keyboard-map", "at300.kbm" }, 300.0 * std::pow(2.0, 2.0 / 7.0) },
    };
    for (const Case& c : cases)
    {
        juce::StringArray args = plainSound();
        args.addArray(c.tuning);
        args.addArray({ "--midi", "key62.mid", "--tail", "0", "-o", "out.wav" });
        const auto run = runProgram(args, s.dir);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NEAR(cents(pitchNear(s.dir.getChildFile("out.wav"), c.hz), c.hz), 0.0, 0.5)
            << c.tuning.joinIntoString(" ");
    }
}

TEST(RenderTuning, AStateHoldingTheLargestTuningFilesPlaysInItsTuning)
{
    // Both files near the largest a tuning file may be (1 MiB), so that the
    // state, with their texts as base64, is well over 2 MiB.
    Scratch s;
    const std::string padding = "!" + std::string(1000000, '-') + "\n";
    s.dir.getChildFile("big.scl").replaceWithText(padding + sevenEqual);
    s.dir.getChildFile("big.kbm").replaceWithText(padding + middleAt300);
    writeHeldKey(s.dir.getChildFile("key62.mid"), 62);
    {
        KelvatroProcessor saved;
        saved.loadFactorySound(48, false);
        for (const char* file : { "big.scl", "big.kbm" })
            ASSERT_EQ(saved.loadTuningFile(s.dir.getChildFile(file).getFullPathName().toStdString(), file,
                                           juce::String(file).endsWith(".kbm")),
                      "");
        juce::MemoryBlock state;
        saved.getStateInformation(state);
        ASSERT_GT(state.getSize(), 2u * 1024 * 1024);
        s.dir.getChildFile("big.state").replaceWithData(state.getData(), state.getSize());
    }
    juce::StringArray args = plainSound();
    args.removeRange(0, 2); // the sound comes from the state
    args.addArray({ "--state", "big.state", "--midi", "key62.mid", "--tail", "0", "-o", "out.wav" });
    const auto run = runProgram(args, s.dir);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const double want = 300.0 * std::pow(2.0, 2.0 / 7.0);
    EXPECT_NEAR(cents(pitchNear(s.dir.getChildFile("out.wav"), want), want), 0.0, 0.5);
}

TEST(RenderTuning, TuningMessagesInTheMidiFileRetuneTheNotes)
{
    Scratch s;
    // Real-time single-note change: key 62 to 62.5 semitones.
    writeHeldKey(s.dir.getChildFile("retuned.mid"), 62, { { 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 62, 62, 0x40, 0x00 } });
    juce::StringArray args = plainSound();
    args.addArray({ "--midi", "retuned.mid", "--tail", "0", "-o", "out.wav" });
    const auto run = runProgram(args, s.dir);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const double want = 440.0 * std::pow(2.0, -6.5 / 12.0);
    EXPECT_NEAR(cents(pitchNear(s.dir.getChildFile("out.wav"), want), want), 0.0, 0.5);
}

TEST(RenderTuning, AnUnusableFileIsRefusedInOneLineAndNothingIsWritten)
{
    Scratch s;
    s.dir.getChildFile("good.scl").replaceWithText(sevenEqual);
    s.dir.getChildFile("count.scl").replaceWithText("too few\n3\n100.0\n200.0\n");
    s.dir.getChildFile("zero.scl").replaceWithText("zero\n2\n0/1\n2/1\n");
    s.dir.getChildFile("beyond.kbm").replaceWithText("1\n0\n127\n60\n60\n261.6\n7\n9\n");
    s.dir.getChildFile("empty.scl").create();
    s.dir.getChildFile("folder.scl").createDirectory();
    const auto out = s.dir.getChildFile("out.wav");
    out.replaceWithText("keep me");

    struct Case
    {
        juce::StringArray args;
        const char* says; // the file and, where one is at fault, the line
    };
    const Case cases[] = {
        { { "--scale", "count.scl" }, "count.scl" },
        { { "--scale", "zero.scl" }, "zero.scl, line 3" },
        { { "--scale", "good.scl", "--keyboard-map", "beyond.kbm" }, "beyond.kbm, line 8" },
        { { "--scale", "empty.scl" }, "empty.scl" },
        { { "--scale", "folder.scl" }, "folder.scl" },
        { { "--scale", "missing.scl" }, "missing.scl" },
        { { "--keyboard-map" }, "--keyboard-map: missing file name" },
    };
    for (const Case& c : cases)
    {
        juce::StringArray args { "--quiet", "-o", "out.wav" };
        args.addArray(c.args);
        const auto run = runProgram(args, s.dir);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_TRUE(run.output.contains(c.says)) << run.output;
        EXPECT_EQ(run.output.trimEnd().indexOfChar('\n'), -1) << run.output;
        EXPECT_EQ(out.loadFileAsString(), "keep me") << c.args.joinIntoString(" ");
    }
}

} // namespace
