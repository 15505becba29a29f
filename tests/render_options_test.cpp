#include "RenderOptions.h"
#include "SoundNames.h"
#include "render_program.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kelrender;
using namespace rendertest;

namespace
{

const juce::File noUserSounds = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("no-such-folder");

ParseResult parse(std::initializer_list<const char*> args)
{
    juce::StringArray list;
    for (const auto* a : args)
        list.add(a);
    return parseArguments(list, noUserSounds);
}

} // namespace

TEST(RenderOptions, DefaultsRenderTheStartupSoundWithTheDemo)
{
    const auto r = parse({ "-o", "out.wav" });
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.options.source, SoundSource::startup);
    EXPECT_TRUE(r.options.midiPath.isEmpty());
    EXPECT_EQ(r.options.sampleRate, 48000.0);
    EXPECT_EQ(r.options.blockSize, 256);
    EXPECT_EQ(r.options.bits, 24);
    EXPECT_FALSE(r.options.tempo.has_value());
    EXPECT_EQ(r.options.maximumMinutes, 360.0);
    EXPECT_EQ(r.options.outputPath, "out.wav");
}

TEST(RenderOptions, SoundIsChosenByIndexNameOrFile)
{
    struct Case
    {
        const char* argument;
        SoundSource source;
        int index;
    };
    const Case cases[] = {
        { "0", SoundSource::factoryIndex, 0 },
        { "95", SoundSource::factoryIndex, 95 },
        { "Neural Acid", SoundSource::factoryName, 48 },
        { "  psy CIRCUIT ", SoundSource::factoryName, 83 },
        { "something is listening", SoundSource::factoryName, 47 },
        { "my sound.kelvatro", SoundSource::soundFile, -1 },
        { "sounds/bass", SoundSource::soundFile, -1 },
    };
    for (const auto& c : cases)
    {
        const auto r = parse({ "--sound", c.argument, "-o", "x.wav" });
        ASSERT_TRUE(r.ok()) << c.argument << ": " << r.error;
        EXPECT_EQ(r.options.source, c.source) << c.argument;
        EXPECT_EQ(r.options.factoryIndex, c.index) << c.argument;
    }

    const auto state = parse({ "--state=saved.bin", "-o", "x.wav" });
    ASSERT_TRUE(state.ok());
    EXPECT_EQ(state.options.source, SoundSource::stateFile);
    EXPECT_EQ(state.options.soundArgument, "saved.bin");
}

TEST(RenderOptions, ValuesAreReadInBothForms)
{
    const auto r = parse({ "--rate=44100", "--block", "64", "--tail", "0.5", "--tempo=128.5", "--bits", "32",
                           "--set", "x=0.25", "--set=pattern = 3", "--midi", "a.mid", "--mono", "--quiet",
                           "--max-minutes=1500", "--output=o.wav" });
    ASSERT_TRUE(r.ok()) << r.error;
    const auto& o = r.options;
    EXPECT_EQ(o.sampleRate, 44100.0);
    EXPECT_EQ(o.blockSize, 64);
    EXPECT_EQ(o.tailSeconds, 0.5);
    EXPECT_EQ(*o.tempo, 128.5);
    EXPECT_EQ(o.bits, 32);
    ASSERT_EQ(o.settings.size(), 2u);
    EXPECT_EQ(o.settings[0].id, "x");
    EXPECT_EQ(o.settings[0].value, 0.25f);
    EXPECT_EQ(o.settings[1].id, "pattern");
    EXPECT_EQ(o.settings[1].value, 3.0f);
    EXPECT_EQ(o.midiPath, "a.mid");
    EXPECT_EQ(o.maximumMinutes, 1500.0);
    EXPECT_TRUE(o.mono && o.quiet);
    EXPECT_EQ(o.outputPath, "o.wav");
}

TEST(RenderOptions, ListingsNeedNoOutputFile)
{
    EXPECT_TRUE(parse({ "--list-sounds" }).options.listSounds);
    EXPECT_TRUE(parse({ "--list-params" }).options.listParams);
    EXPECT_TRUE(parse({ "--help" }).options.help);
}

TEST(RenderOptions, BadArgumentsAreNamedInOneLine)
{
    struct Case
    {
        std::initializer_list<const char*> args;
        const char* expected; // part of the message
    };
    const Case cases[] = {
        { { "--sound", "96", "-o", "x.wav" }, "--sound 96: factory sound index out of range (0 to 95)" },
        { { "--sound", "-1", "-o", "x.wav" }, "out of range" },
        { { "--sound", "Neural Acidic", "-o", "x.wav" },
          "--sound \"Neural Acidic\": no sound of that name; the closest are 48 Neural Acid" },
        { { "--sound", "Hyperdrive", "-o", "x.wav" },
          "--sound \"Hyperdrive\": matches several sounds: 35 Hyperdrive Organ, 67 Hyperdrive Chord" },
        { { "--sound", "-o", "x.wav" }, "no sound of that name" },
        { { "--sound", "1", "--state", "s.bin", "-o", "x.wav" }, "cannot be used together" },
        { { "--set", "gain", "-o", "x.wav" }, "--set \"gain\": expected id=value" },
        { { "--set", "gain=", "-o", "x.wav" }, "--set \"gain=\": missing value" },
        { { "--set", "=1", "-o", "x.wav" }, "missing parameter id" },
        { { "--rate", "fast", "-o", "x.wav" }, "--rate \"fast\": not a number" },
        { { "--rate", "4000", "-o", "x.wav" }, "--rate 4000: out of range" },
        { { "--block", "0", "-o", "x.wav" }, "out of range" },
        { { "--block", "12.5", "-o", "x.wav" }, "not a whole number" },
        { { "--tail", "-1", "-o", "x.wav" }, "out of range" },
        { { "--tempo", "0", "-o", "x.wav" }, "out of range" },
        { { "--max-minutes", "0", "-o", "x.wav" }, "--max-minutes 0: out of range (0.1 to 100000)" },
        { { "--bits", "8", "-o", "x.wav" }, "must be 16, 24 or 32" },
        { { "-o" }, "-o: missing file name" },
        { { "--midi" }, "--midi: missing file name" },
        { { "--frobnicate", "-o", "x.wav" }, "unknown option \"--frobnicate\"" },
        { { "stray", "-o", "x.wav" }, "unexpected argument \"stray\"" },
        { { "--quiet=yes", "-o", "x.wav" }, "takes no value" },
        { { "--sound", "3" }, "no output file" },
        { { "-o", "out.mp3" }, "-o out.mp3: only WAV files are written; give a name ending in .wav" },
        { { "-o", "take.wav.flac" }, "only WAV files are written" },
    };
    for (const auto& c : cases)
    {
        juce::StringArray list;
        for (const auto* a : c.args)
            list.add(a);
        const auto r = parseArguments(list, noUserSounds);
        EXPECT_FALSE(r.ok()) << list.joinIntoString(" ");
        EXPECT_TRUE(r.error.contains(c.expected)) << list.joinIntoString(" ") << " gave: " << r.error;
        EXPECT_FALSE(r.error.containsChar('\n')) << r.error;
    }
}

TEST(RenderOptions, NumbersMustBeFiniteAndComplete)
{
    EXPECT_EQ(parseNumber("1.5"), 1.5);
    EXPECT_EQ(parseNumber(" -2 "), -2.0);
    EXPECT_EQ(parseNumber("1e3"), 1000.0);
    EXPECT_FALSE(parseNumber(""));
    EXPECT_FALSE(parseNumber("1,5"));
    EXPECT_FALSE(parseNumber("inf"));
    EXPECT_FALSE(parseNumber("1e999"));
    EXPECT_FALSE(parseNumber("0x"));
}

TEST(RenderOptions, OutputIsAWavFileOrHasNoExtension)
{
    for (const auto* name : { "out.wav", "OUT.WAV", "take", "/dev/null", "dir.v2/take" })
        EXPECT_TRUE(parse({ "-o", name }).ok()) << name;
    const auto version = parse({ "--version" });
    EXPECT_TRUE(version.ok() && version.options.version) << "--version needs no output";
    EXPECT_TRUE(parse({ "--strict", "-o", "x.wav" }).options.strict);
}

TEST(RenderOptions, SettingsKeepTextThatIsNotANumberForTheParameterToRead)
{
    const auto r = parse({ "--set", "chord=Dominant 7", "--set", "halo=1.5", "-o", "x.wav" });
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.options.settings[0].text, "Dominant 7");
    EXPECT_TRUE(r.options.settings[1].text.isEmpty());
    EXPECT_EQ(r.options.settings[1].value, 1.5f);
}

TEST(RenderOptions, SoundsAreFoundByTheStartOfAWordOrTheirFullName)
{
    Scratch s;
    s.dir.getChildFile("Crystal Acid Dream.kelvatro").replaceWithText("<KELVATRO_V1/>");
    s.dir.getChildFile("Neural Acid.kelvatro").replaceWithText("<KELVATRO_V1/>");
    s.dir.getChildFile(".Secret Acid.kelvatro").replaceWithText("<KELVATRO_V1/>");
    ASSERT_EQ(mkfifo(s.dir.getChildFile("Pipe Dream.kelvatro").getFullPathName().toRawUTF8(), 0600), 0);

    struct Case
    {
        const char* name;
        int factoryIndex;     // -1: a user sound or none
        const char* userFile; // the user sound's file name, or nullptr
        const char* error;    // part of the message, or nullptr
    };
    const Case cases[] = {
        { "neural acid", 48, nullptr, nullptr }, // a factory sound's full name comes first
        { "hyperdrive o", 35, nullptr, nullptr },
        { "drive", 91, nullptr, nullptr }, // a word's start, not the middle of "Hyperdrive"
        { "crystal", -1, "Crystal Acid Dream.kelvatro", nullptr },
        { " CRYSTAL ACID DREAM ", -1, "Crystal Acid Dream.kelvatro", nullptr },
        { "acid", -1, nullptr, "matches several sounds: 48 Neural Acid, 59 Spiral Acid Loop, 76 Acidic Chord, "
                                "Crystal Acid Dream (your sound)" },
        { "hyperdirve", -1, nullptr, "the closest are 35 Hyperdrive Organ, 67 Hyperdrive Chord" },
        { "pipe dream", -1, nullptr, "no sound of that name" }, // only regular files are sounds
        { "secret", -1, nullptr, "no sound of that name" },     // and no hidden ones
    };
    for (const auto& c : cases)
    {
        const auto match = findSoundByName(c.name, s.dir);
        EXPECT_EQ(match.factoryIndex, c.factoryIndex) << c.name;
        EXPECT_EQ(match.userFile.getFileName(), juce::String(c.userFile != nullptr ? c.userFile : "")) << c.name;
        EXPECT_TRUE(c.error == nullptr ? match.ok() : match.error.contains(c.error)) << c.name << ": " << match.error;
    }

    const auto r = parseArguments({ "--sound", "crystal", "-o", "x.wav" }, s.dir);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.options.source, SoundSource::soundFile);
    EXPECT_EQ(r.options.soundArgument, s.dir.getChildFile("Crystal Acid Dream.kelvatro").getFullPathName());
}
