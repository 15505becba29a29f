// The tuning as the instrument keeps it: loaded from files (a refused file
// changes nothing and says why in one line), carried in the host's state with
// the files' own texts, kept across sound changes, played from the next block.

#include "processor_fixture.h"
#include "StoredSoundText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace
{

// Latin-1 in the description: the state must give back the very bytes.
const std::string tritave = "! Bohlen-Pierce, equal\nequal tritave \xE9tude\n13\n"
                            "146.304\n292.608\n438.913\n585.217\n731.521\n877.825\n1024.130\n"
                            "1170.434\n1316.738\n1463.042\n1609.347\n1755.651\n3/1\n";
const std::string aAt432 = "0\n0\n127\n60\n69\n432\n1\n";

struct TuningFiles : ::testing::Test
{
    juce::TemporaryFile scale { ".scl" };
    juce::TemporaryFile mapping { ".kbm" };
    PlayedProcessor pp;

    std::string load(const juce::TemporaryFile& f, const std::string& text, bool isMapping)
    {
        std::ofstream(f.getFile().getFullPathName().toStdString(), std::ios::binary) << text;
        return pp.processor->loadTuningFile(f.getFile().getFullPathName().toStdString(),
                                            f.getFile().getFileName().toStdString(), isMapping);
    }
};

TEST_F(TuningFiles, BothFilesPlayFromTheNextBlockAndSurviveAStateRoundTripAndASoundChange)
{
    ASSERT_EQ(load(scale, tritave, false), "");
    ASSERT_EQ(load(mapping, aAt432, true), "");
    pp.block(64, events({ { on(69), 0 } }));
    EXPECT_DOUBLE_EQ(pp.engine().voices()[0].frequency, 432.0);

    juce::MemoryBlock state;
    pp.processor->getStateInformation(state);

    PlayedProcessor other;
    other.processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_EQ(other.processor->tuning().scaleText, tritave);
    EXPECT_EQ(other.processor->tuning().mappingText, aAt432);
    EXPECT_EQ(other.processor->tuning().scaleName, scale.getFile().getFileName().toStdString());
    EXPECT_EQ(other.processor->tuning().mappingName, mapping.getFile().getFileName().toStdString());
    other.processor->setCurrentProgram(3);
    other.processor->loadFactorySound(7, false);
    other.block(64, events({ { on(70), 0 } }));
    // One key up is one degree of the tritave scale above A = 432.
    EXPECT_NEAR(other.engine().voices()[0].frequency, 432.0 * std::pow(3.0, 1.0 / 13.0), 1e-3);

    // A state of before tunings plays equal temperament.
    PlayedProcessor plain;
    juce::MemoryBlock untuned;
    plain.processor->getStateInformation(untuned);
    other.processor->setStateInformation(untuned.getData(), static_cast<int>(untuned.getSize()));
    EXPECT_FALSE(other.processor->tuning().hasScale());
    other.block(64);
    EXPECT_TRUE(other.engine().tuningTable().equalTemperament);
}

TEST_F(TuningFiles, ARefusedFileLeavesTheTuningAndSaysWhyInOneLine)
{
    ASSERT_EQ(load(scale, tritave, false), "");
    struct Case
    {
        const char* text;
        bool isMapping;
        const char* saying; // part of the line
    };
    const Case cases[] = {
        { "", false, "empty" },
        { "short\n3\n100.0\n200.0\n", false, "line" },
        { "bad\n1\n-3/2\n", false, "line 3" },
        { "0\n0\n127\n60\n69\n-1\n1\n", true, "line 6" },
        { "12\n0\n127\n60\n69\n440\n12\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n40\n", true, "line 19" },
    };
    for (const Case& c : cases)
    {
        const juce::TemporaryFile& f = c.isMapping ? mapping : scale;
        const std::string why = load(f, c.text, c.isMapping);
        EXPECT_NE(why.find(f.getFile().getFileName().toStdString()), std::string::npos) << why;
        EXPECT_NE(why.find(c.saying), std::string::npos) << why;
        EXPECT_EQ(why.find('\n'), std::string::npos) << why;
        EXPECT_EQ(pp.processor->tuning().scaleText, tritave) << why;
        EXPECT_FALSE(pp.processor->tuning().hasMapping()) << why;
    }
    const std::string missing = pp.processor->loadTuningFile("/nonexistent/x.scl", "x.scl", false);
    EXPECT_EQ(missing.rfind("x.scl: ", 0), 0u) << missing;
}

// Padded with comment lines to exactly the size a tuning file may have.
std::string padded(std::string head, const std::string& body)
{
    const std::size_t size = static_cast<std::size_t>(kelsound::maxStoredBytes);
    while (head.size() + body.size() + 40 < size)
        head += "! " + std::string(std::min<std::size_t>(70, size - head.size() - body.size() - 40), '-') + "\n";
    head += "!" + std::string(size - head.size() - body.size() - 2, '=') + "\n";
    return head + body;
}

TEST_F(TuningFiles, TheLargestTuningFilesSurviveTheSessionAndAnOversizedStateChangesNothing)
{
    const std::string bigScale = padded("", "big tritave\n1\n3/1\n");
    const std::string bigMapping = padded("", aAt432);
    ASSERT_EQ(bigScale.size(), static_cast<std::size_t>(kelsound::maxStoredBytes));
    ASSERT_EQ(load(scale, bigScale, false), "");
    ASSERT_EQ(load(mapping, bigMapping, true), "");
    const std::string tooLarge = load(scale, bigScale + "!", false);
    EXPECT_NE(tooLarge.find("larger than 1 MB"), std::string::npos) << tooLarge;
    EXPECT_EQ(pp.processor->tuning().scaleText, bigScale) << "a file one byte too large leaves the tuning";

    juce::MemoryBlock state;
    pp.processor->getStateInformation(state);
    EXPECT_LE(state.getSize(), static_cast<std::size_t>(kelsound::maxStateBytes));

    PlayedProcessor other;
    other.processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_EQ(other.processor->tuning().scaleText, bigScale);
    EXPECT_EQ(other.processor->tuning().mappingText, bigMapping);

    // Past the limit the state is refused whole.
    juce::MemoryBlock oversized(static_cast<std::size_t>(kelsound::maxStateBytes) + 1, true);
    oversized.copyFrom(state.getData(), 0, state.getSize());
    PlayedProcessor third;
    third.processor->setStateInformation(oversized.getData(), static_cast<int>(oversized.getSize()));
    EXPECT_FALSE(third.processor->tuning().hasScale());
}

} // namespace
