// End to end: the kelvatro-render program as a user runs it.

#include "render_program.h"

#include <gtest/gtest.h>

using namespace rendertest;

namespace
{

int firstAudibleSample(const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            if (b.getSample(ch, i) != 0.0f)
                return i;
    return -1;
}

} // namespace

TEST(RenderProgram, BadInputGetsOneLineAndItsExitCode)
{
    Scratch s;
    s.dir.getChildFile("garbage.mid").replaceWithText("not MIDI at all");
    s.dir.getChildFile("bad.kelvatro").replaceWithText("<OTHER/>");
    s.dir.getChildFile("state.bin").replaceWithText("not a state");
    // Binary XML that the framework's reader would spin on, and nesting deep
    // enough to run its parser out of stack.
    auto binaryXml = [&](const char* name, const std::string& text) {
        juce::MemoryOutputStream blob;
        blob.writeInt(0x21324356);
        blob.writeInt((int) text.size() + 1);
        blob << text.c_str();
        blob.writeByte(0);
        s.dir.getChildFile(name).replaceWithData(blob.getData(), blob.getDataSize());
    };
    binaryXml("spin.bin", "<KELVATRO_V1><?p?>x<PARAM id=\"x\" value=\"0.5\"/></KELVATRO_V1>");
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    binaryXml("deep.bin", deep);
    writeOneNote(s.dir.getChildFile("note.mid"));
    writeOneNote(s.dir.getChildFile("stopped.mid"), 0);

    struct Case
    {
        juce::StringArray args;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        { {}, 2, "no output file" },
        { { "--sound", "96", "-o", "x.wav" }, 2, "--sound 96: factory sound index out of range" },
        { { "--sound", "Nowhere Sound", "-o", "x.wav" }, 2, "no sound of that name; the closest are" },
        { { "--set", "bogus=1", "-o", "x.wav" }, 2, "unknown parameter id \"bogus\" (valid ids: x, y, matter" },
        { { "--set", "gain=loud", "-o", "x.wav" }, 2, "\"loud\" is not a number" },
        { { "--bits", "12", "-o", "x.wav" }, 2, "--bits \"12\": must be 16, 24 or 32" },
        { { "--midi", "garbage.mid", "-o", "x.wav" }, 3, "garbage.mid: not a valid MIDI file" },
        { { "--midi", "missing.mid", "-o", "x.wav" }, 3, "missing.mid: no such file" },
        { { "--midi", "stopped.mid", "-o", "x.wav" }, 3, "stopped.mid: track 1, tick 0: tempo of 0 microseconds" },
        { { "--sound", "bad.kelvatro", "-o", "x.wav" }, 3, "bad.kelvatro: not a KELVATRO sound file" },
        { { "--state", "state.bin", "-o", "x.wav" }, 3, "state.bin: not a saved host state" },
        { { "--state", "spin.bin", "-o", "x.wav" }, 3, "spin.bin: not a saved host state" },
        { { "--state", "deep.bin", "-o", "x.wav" }, 3, "deep.bin: not a saved host state" },
        { { "--midi", "note.mid", "-o", "no/such/dir/x.wav" }, 1, "x.wav: cannot write here" },
        { { "--midi", "note.mid", "-o", "." }, 1, "is a directory" },
    };
    for (const auto& c : cases)
    {
        const auto run = runProgram(c.args, s.dir);
        const auto line = run.output.trimEnd();
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.joinIntoString(" ") << ": " << run.output;
        EXPECT_TRUE(line.startsWith("kelvatro-render: ")) << line;
        EXPECT_TRUE(line.contains(c.message)) << c.args.joinIntoString(" ") << " gave: " << line;
        EXPECT_FALSE(line.containsChar('\n')) << line;
        EXPECT_FALSE(s.dir.getChildFile("x.wav").exists());
    }
}

TEST(RenderProgram, NotesLandOnTheirSamplesAndSetReachesTheSound)
{
    Scratch s;
    writeOneNote(s.dir.getChildFile("note.mid"));

    const auto run = runProgram({ "--sound", "neural acid", "--midi", "note.mid", "--tail", "0.25", "--bits", "32",
                                  "-o", "plain.wav" },
                                s.dir);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.output.contains("plain.wav: factory sound 48 Neural Acid, 1.00 s, 48000 Hz, 32-bit float stereo, peak"))
        << run.output;

    const auto plain = readWav(s.dir.getChildFile("plain.wav"));
    ASSERT_EQ(plain.getNumChannels(), 2);
    EXPECT_EQ(plain.getNumSamples(), 48000) << "the note off at 0.75 s plus a 0.25 s tail";
    const int onset = firstAudibleSample(plain);
    EXPECT_GE(onset, 24000) << "nothing sounds before the note at 0.5 s";
    EXPECT_LE(onset, 24002);
    EXPECT_GT(plain.getMagnitude(24000, 12000), 0.01f);

    // Output level 0 silences the instrument entirely: the value reached it.
    const auto muted = runProgram({ "--sound", "48", "--midi", "note.mid", "--tail", "0.25", "--set", "gain=0",
                                    "--quiet", "-o", "muted.wav" },
                                  s.dir);
    ASSERT_EQ(muted.exitCode, 0) << muted.output;
    EXPECT_TRUE(muted.output.isEmpty()) << "--quiet prints nothing: " << muted.output;
    const auto silent = readWav(s.dir.getChildFile("muted.wav"));
    EXPECT_EQ(silent.getNumSamples(), 48000);
    EXPECT_EQ(silent.getMagnitude(0, silent.getNumSamples()), 0.0f);
}

TEST(RenderProgram, AFailedRenderLeavesTheExistingFileUntouched)
{
    Scratch s;
    const auto target = s.dir.getChildFile("render.wav");
    writeOneNote(s.dir.getChildFile("note.mid"));
    ASSERT_EQ(runProgram({ "--midi", "note.mid", "--tail", "0.1", "--bits", "16", "-o", "render.wav" }, s.dir).exitCode, 0);
    juce::MemoryBlock before;
    ASSERT_TRUE(target.loadFileAsData(before));
    s.dir.getChildFile("garbage.mid").replaceWithText("not MIDI");
    s.dir.getChildFile("bad.kelvatro").replaceWithText("<KELVATRO_V1><PARAM id=\"x\" value=\"nan\"/></KELVATRO_V1>");

    for (const auto& args : { juce::StringArray { "--midi", "garbage.mid", "-o", "render.wav" },
                              juce::StringArray { "--sound", "bad.kelvatro", "-o", "render.wav" },
                              juce::StringArray { "--set", "nope=1", "-o", "render.wav" } })
    {
        EXPECT_NE(runProgram(args, s.dir).exitCode, 0) << args.joinIntoString(" ");
        juce::MemoryBlock after;
        ASSERT_TRUE(target.loadFileAsData(after));
        EXPECT_TRUE(after == before) << args.joinIntoString(" ") << " changed the earlier render";
    }
    EXPECT_EQ(s.dir.getNumberOfChildFiles(juce::File::findFiles), 4) << "no temporary file stays behind";
}

TEST(RenderProgram, ListsNameEverySoundAndParameter)
{
    Scratch s;
    const auto sounds = runProgram({ "--list-sounds" }, s.dir);
    EXPECT_EQ(sounds.exitCode, 0);
    auto lines = juce::StringArray::fromLines(sounds.output.trimEnd());
    ASSERT_EQ(lines.size(), 96);
    EXPECT_TRUE(lines[48].contains("48  Neural Acid") && lines[48].contains("Acid")
                && lines[48].contains("Resonant saw bass; mod wheel opens the tone."))
        << lines[48];

    const auto params = runProgram({ "--list-params" }, s.dir);
    EXPECT_EQ(params.exitCode, 0);
    lines = juce::StringArray::fromLines(params.output.trimEnd());
    ASSERT_EQ(lines.size(), 57);
    EXPECT_TRUE(lines[0].startsWith("x ") && lines[0].contains("Galaxy X") && lines[0].contains("0 to 1, step 0.01")
                && lines[0].contains("default 0.5"))
        << lines[0];
    EXPECT_TRUE(lines[43].startsWith("tempo") && lines[43].contains("70 to 220, step 0.1")) << lines[43];
    EXPECT_TRUE(lines[53].startsWith("pressureRoute") && lines[53].contains("Level") && lines[53].contains("Alien"))
        << lines[53];
}

TEST(RenderProgram, VersionAndHelpAnswerWithoutAnOutputFile)
{
    Scratch s;
    const auto version = runProgram({ "--version" }, s.dir);
    EXPECT_EQ(version.exitCode, 0);
    const auto line = version.output.trimEnd();
    EXPECT_TRUE(line.startsWith("kelvatro-render ") && line.fromFirstOccurrenceOf(" ", false, false).containsOnly("0123456789.")
                && !line.containsChar('\n'))
        << version.output;

    const auto help = runProgram({ "--help" }, s.dir);
    EXPECT_EQ(help.exitCode, 0);
    for (const auto* option : { "--version", "--strict", "--sound \"NAME\"", "-o, --output" })
        EXPECT_TRUE(help.output.contains(option)) << option;
    EXPECT_EQ(s.dir.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}
