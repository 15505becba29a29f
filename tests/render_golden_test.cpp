// Golden audio: short renders through a handful of factory and stored sounds,
// compared sample by sample with the reference files in tests/golden. A
// deliberate change of the sound is accepted by refreshing the references
// with scripts/refresh-golden.sh.

#include "render_program.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace rendertest;

namespace
{

// Set at build time by KELVATRO_GOLDEN_DIR, this folder holds cases.txt, phrase.mid and the
// reference WAVs. It is also the working folder of each render, so the relative "phrase.mid" in
// commonArguments resolves here.
const juce::File goldenDirectory { KELVATRO_GOLDEN_DIR };

// Arguments every golden render gets (scripts/refresh-golden.sh uses the same).
const char* const commonArguments =
    "--midi phrase.mid --tail 0.2 --rate 48000 --block 256 --bits 16 --mono --quiet";

// Two steps of a 16-bit file: a rounding difference between machines passes,
// any change of the sound itself does not.
constexpr float tolerance = 2.0f / 32768.0f;

// The name is used twice: as the stem of the reference file and as the stem of the rendered file
// in the scratch folder.
struct GoldenCase
{
    juce::String name;
    juce::StringArray arguments;
};

// Splits on spaces, but a double-quoted run stays one token and loses its quotes. For example,
// `--sound "soft pad.kelvatro"` gives two tokens. removeEmptyStrings drops the blanks that
// repeated spaces leave.
juce::StringArray splitArguments(const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens(text, " ", "\"");
    tokens.removeEmptyStrings();
    for (auto& t : tokens)
        t = t.unquoted();
    return tokens;
}

// Each line that is neither blank nor starting with # reads "name | arguments". A line without |
// becomes a case named by the whole line with no extra arguments. A missing cases.txt yields no
// cases at all.
std::vector<GoldenCase> readCases()
{
    std::vector<GoldenCase> cases;
    juce::StringArray lines;
    goldenDirectory.getChildFile("cases.txt").readLines(lines);
    for (const auto& line : lines)
    {
        if (line.trim().isEmpty() || line.trim().startsWithChar('#'))
            continue;
        cases.push_back({ line.upToFirstOccurrenceOf("|", false, false).trim(),
                          splitArguments(line.fromFirstOccurrenceOf("|", false, false)) });
    }
    return cases;
}

struct Difference
{
    float largest = 0.0f;
    int sample = -1;
    int channel = -1;
    int count = 0; // samples beyond the tolerance
};

// Loops over the expected buffer's sizes, so the caller must first check that both buffers have
// the same shape. The count is raised before the record is replaced, so the new record carries the
// updated count.
Difference compare(const juce::AudioBuffer<float>& expected, const juce::AudioBuffer<float>& actual)
{
    Difference d;
    for (int ch = 0; ch < expected.getNumChannels(); ++ch)
        for (int i = 0; i < expected.getNumSamples(); ++i)
        {
            const float diff = std::abs(expected.getSample(ch, i) - actual.getSample(ch, i));
            if (diff > tolerance)
                ++d.count;
            if (diff > d.largest)
                d = { diff, i, ch, d.count };
        }
    return d;
}

} // namespace

// Guards the next test: with cases.txt missing, readCases returns nothing and that test's loop
// would pass without checking anything.
TEST(RenderGolden, CasesCoverEveryEnginePath)
{
    const auto cases = readCases();
    ASSERT_GE(cases.size(), 6u) << "tests/golden/cases.txt is missing or incomplete";
    EXPECT_TRUE(goldenDirectory.getChildFile("phrase.mid").existsAsFile());
}

TEST(RenderGolden, RendersMatchTheReferenceFiles)
{
    Scratch scratch("kelvatro-render-golden");
    for (const auto& c : readCases())
    {
        // Labels every failure below with the case that produced it.
        SCOPED_TRACE(c.name.toStdString());
        const auto reference = goldenDirectory.getChildFile(c.name + ".wav");
        const auto rendered = scratch.dir.getChildFile(c.name + ".wav");

        // Common arguments come first, then the case's own, then the output path last.
        auto args = splitArguments(commonArguments);
        args.addArray(c.arguments);
        args.add("-o");
        args.add(rendered.getFullPathName());
        const auto run = runProgram(args, goldenDirectory);
        // An ASSERT inside the loop returns from the whole test, so cases after the first failure
        // go unchecked.
        ASSERT_EQ(run.exitCode, 0) << args.joinIntoString(" ") << ": " << run.output;

        ASSERT_TRUE(reference.existsAsFile()) << reference.getFullPathName()
                                              << " is missing: run scripts/refresh-golden.sh";
        const auto expected = readWav(reference);
        const auto actual = readWav(rendered);
        ASSERT_EQ(actual.getNumChannels(), expected.getNumChannels());
        ASSERT_EQ(actual.getNumSamples(), expected.getNumSamples());
        // A silent reference would trivially match a silent render, so channel 0 must have some
        // level.
        EXPECT_GT(expected.getMagnitude(0, expected.getNumSamples()), 0.01f) << "the reference is silent";

        const auto d = compare(expected, actual);
        // Dividing by 48000 matches the --rate in commonArguments, turning the sample index into
        // seconds.
        EXPECT_LE(d.largest, tolerance) << c.name << ": largest difference " << d.largest << " at sample " << d.sample
                                        << " (" << juce::String(d.sample / 48000.0, 4) << " s) of channel " << d.channel
                                        << ", " << d.count << " samples beyond " << tolerance
                                        << "; if the sound changed on purpose, run scripts/refresh-golden.sh";
    }
}
