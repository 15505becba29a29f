#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MidiLearn.h"
#include "MidiMapText.h"
#include "ReservedControllers.h"

namespace
{

using kel::midi::MidiController;
using kel::midi::MidiMap;
using kel::midi::MidiMapping;
namespace midi = kel::midi;

const int matter = kel::sound::parameterIndex("matter");
const int alien = kel::sound::parameterIndex("alien");
const int bloom = kel::sound::parameterIndex("bloom");

struct Cc
{
    int channel;
    int number;
    int value;
};

// Every parameter at 0.5 for a soft takeover to find, unless a test says otherwise.
struct Values
{
    float now = 0.5f;
    float operator()(int) const { return now; }
};

// The value the last of these controller messages gave parameter p, or -1.
float moved(kel::midi::MidiMap& map, int p, const std::vector<Cc>& messages, bool mpeOn = false, float now = 0.5f)
{
    float value = -1.0f;
    for (const Cc& c : messages)
        for (const kel::midi::ParameterMove& m : map.apply(midi::control(c.channel, c.number, c.value), mpeOn, Values { now }))
            if (m.parameter == p)
                value = m.value;
    return value;
}

kel::midi::MidiMapping mapping(int number, bool fine = false, float minimum = 0.0f, float maximum = 1.0f, bool inverted = false,
                    bool soft = false)
{
    MidiMapping m;
    m.controller = { number, fine };
    m.minimum = minimum;
    m.maximum = maximum;
    m.inverted = inverted;
    m.softTakeover = soft;
    return m;
}

TEST(ReservedControllers, TheTableDecidesWhatIsLearnable)
{
    for (int n : { 0, 1, 6, 32, 33, 38, 64, 98, 99, 100, 101, 120, 121, 123, 127 })
    {
        EXPECT_FALSE(kel::midi::isLearnable(n, false)) << n;
        EXPECT_FALSE(kel::midi::isLearnable(n, true)) << n;
    }
    for (int n : { 74, 106 })
    {
        EXPECT_TRUE(kel::midi::isLearnable(n, false)) << n;
        EXPECT_FALSE(kel::midi::isLearnable(n, true)) << n;
    }
    for (int n : { 2, 7, 11, 31, 34, 63, 65, 97, 102, 119 })
        EXPECT_TRUE(kel::midi::isLearnable(n, true)) << n;
    EXPECT_FALSE(kel::midi::isLearnable(-1, false));
    EXPECT_FALSE(kel::midi::isLearnable(128, false));
    EXPECT_STREQ(kel::midi::reservedUse(64, false), "sustain");
}

TEST(MidiLearn, NextLearnableControllerAssignsTheArmedParameter)
{
    struct Case
    {
        const char* what;
        std::vector<Cc> before; // sent before arming
        std::vector<Cc> after;  // sent once armed
        bool mpeOn;
        kel::midi::MidiController learned;
    };
    const std::vector<Case> cases = {
        { "7-bit controller", {}, { { 0, 20, 5 } }, false, { 20, false } },
        { "coarse then its fine half: a pair", {}, { { 0, 2, 64 }, { 0, 34, 9 } }, false, { 2, true } },
        { "coarse then another controller stays 7-bit", {}, { { 0, 2, 64 }, { 0, 35, 9 } }, false, { 2, false } },
        { "fine half on another channel", {}, { { 0, 2, 64 }, { 1, 34, 9 } }, false, { 2, false } },
        { "reserved controllers pass by",
          {},
          { { 0, 64, 127 }, { 0, 1, 3 }, { 0, 0, 1 }, { 0, 6, 4 }, { 0, 101, 0 }, { 0, 121, 0 }, { 0, 20, 5 } },
          false,
          { 20, false } },
        { "timbre is learnable with MPE off", {}, { { 0, 74, 5 } }, false, { 74, false } },
        { "timbre passes by with MPE on", {}, { { 0, 74, 5 }, { 0, 106, 1 }, { 0, 21, 5 } }, true, { 21, false } },
        { "a fine half whose coarse half came before learning waits for the pair",
          { { 3, 2, 64 } },
          { { 3, 34, 9 }, { 3, 2, 65 }, { 3, 34, 0 } },
          false,
          { 2, true } },
        { "a lone controller 32..63 is a 7-bit controller", {}, { { 0, 40, 5 } }, false, { 40, false } },
        { "the controller after the learned one is not learned too", {}, { { 0, 20, 5 }, { 0, 21, 5 } }, false, { 20, false } },
    };
    for (const Case& c : cases)
    {
        kel::midi::MidiMap map;
        kel::midi::MidiLearn learn;
        for (const Cc& m : c.before)
            learn.take(midi::control(m.channel, m.number, m.value), c.mpeOn, map);
        ASSERT_TRUE(learn.arm(matter));
        for (const Cc& m : c.after)
            learn.take(midi::control(m.channel, m.number, m.value), c.mpeOn, map);
        EXPECT_EQ(map.mapping(matter).controller, c.learned) << c.what;
        EXPECT_EQ(learn.armed(), -1) << c.what;
        for (int p = 0; p < static_cast<int>(kel::sound::parameterCount); ++p)
            EXPECT_EQ(map.mapping(p).mapped(), p == matter) << c.what << ": parameter " << p;
    }
}

TEST(MidiLearn, KeepsTheRangeReplacesTheControllerAndCancels)
{
    kel::midi::MidiMap map;
    kel::midi::MidiLearn learn;
    ASSERT_TRUE(map.assign(matter, mapping(20, false, 0.2f, 0.6f, true, true)));
    ASSERT_TRUE(learn.arm(matter));
    EXPECT_EQ(learn.take(midi::control(0, 21, 0), false, map), matter);
    EXPECT_EQ(map.mapping(matter), mapping(21, false, 0.2f, 0.6f, true, true));
    EXPECT_EQ(moved(map, matter, { { 0, 20, 127 } }), -1.0f) << "a parameter has at most one controller";

    ASSERT_TRUE(learn.arm(alien));
    learn.cancel();
    EXPECT_EQ(learn.take(midi::control(0, 22, 0), false, map), -1);
    EXPECT_FALSE(map.mapping(alien).mapped());

    EXPECT_FALSE(learn.arm(kel::sound::parameterIndex("factory"))) << "a controller never loads a sound";
    EXPECT_FALSE(learn.arm(-1));
    EXPECT_EQ(learn.take({ 0x90, 20, 100 }, false, map), -1) << "notes are not controllers";
}

TEST(MidiMap, ControllerValuesMoveTheParameterOverItsRange)
{
    struct Case
    {
        const char* what;
        kel::midi::MidiMapping mapping;
        std::vector<Cc> messages;
        float value;
    };
    const std::vector<Case> cases = {
        { "bottom", mapping(20), { { 0, 20, 0 } }, 0.0f },
        { "top", mapping(20), { { 0, 20, 127 } }, 1.0f },
        { "middle", mapping(20), { { 0, 20, 64 } }, 64.0f / 127.0f },
        { "user range, top", mapping(20, false, 0.2f, 0.6f), { { 0, 20, 127 } }, 0.6f },
        { "user range, bottom", mapping(20, false, 0.2f, 0.6f), { { 0, 20, 0 } }, 0.2f },
        { "inverted, top", mapping(20, false, 0.0f, 1.0f, true), { { 0, 20, 127 } }, 0.0f },
        { "inverted user range, bottom", mapping(20, false, 0.2f, 0.6f, true), { { 0, 20, 0 } }, 0.6f },
        { "any channel", mapping(20), { { 9, 20, 127 } }, 1.0f },
        { "pair, coarse only", mapping(2, true), { { 0, 2, 64 } }, 8192.0f / 16383.0f },
        { "pair, both halves", mapping(2, true), { { 0, 2, 64 }, { 0, 34, 5 } }, 8197.0f / 16383.0f },
        { "pair, top", mapping(2, true), { { 0, 2, 127 }, { 0, 34, 127 } }, 1.0f },
        { "pair, fine half alone moves", mapping(2, true), { { 0, 2, 64 }, { 0, 34, 5 }, { 0, 34, 6 } }, 8198.0f / 16383.0f },
        { "pair, each channel its own coarse half", mapping(2, true), { { 0, 2, 64 }, { 1, 34, 5 } }, 5.0f / 16383.0f },
        { "pair, user range inverted", mapping(2, true, 0.25f, 0.75f, true), { { 0, 2, 0 }, { 0, 34, 0 } }, 0.75f },
        { "7-bit mapping ignores the fine half", mapping(2), { { 0, 2, 127 }, { 0, 34, 0 } }, 1.0f },
        { "another controller", mapping(20), { { 0, 21, 127 } }, -1.0f },
    };
    for (const Case& c : cases)
    {
        kel::midi::MidiMap map;
        ASSERT_TRUE(map.assign(matter, c.mapping)) << c.what;
        EXPECT_FLOAT_EQ(moved(map, matter, c.messages), c.value) << c.what;
    }
}

TEST(MidiMap, OneControllerDrivesSeveralParameters)
{
    kel::midi::MidiMap map;
    ASSERT_TRUE(map.assign(matter, mapping(20)));
    ASSERT_TRUE(map.assign(alien, mapping(20, false, 0.5f, 1.0f, true)));
    ASSERT_TRUE(map.assign(bloom, mapping(21)));
    const kel::midi::ParameterMoves moves = map.apply(midi::control(0, 20, 127), false, Values {});
    ASSERT_EQ(moves.count, 2u);
    EXPECT_EQ(moves.moves[0].parameter, matter);
    EXPECT_EQ(moves.moves[0].value, 1.0f);
    EXPECT_EQ(moves.moves[1].parameter, alien);
    EXPECT_EQ(moves.moves[1].value, 0.5f);
}

TEST(MidiMap, RefusesWhatCannotBeMapped)
{
    kel::midi::MidiMap map;
    EXPECT_FALSE(map.assign(matter, mapping(64)));
    EXPECT_FALSE(map.assign(matter, mapping(128)));
    EXPECT_FALSE(map.assign(matter, mapping(40, true))) << "a pair starts at 0..31";
    EXPECT_FALSE(map.assign(matter, mapping(20, false, -0.1f, 1.0f)));
    EXPECT_FALSE(map.assign(matter, mapping(20, false, 0.0f, 1.5f)));
    EXPECT_FALSE(map.assign(kel::sound::parameterIndex("factory"), mapping(20)));
    EXPECT_FALSE(map.assign(static_cast<int>(kel::sound::parameterCount), mapping(20)));
    EXPECT_TRUE(map.empty());

    // Timbre may be mapped while MPE is off, and then moves nothing while it is on.
    ASSERT_TRUE(map.assign(matter, mapping(74)));
    EXPECT_EQ(moved(map, matter, { { 0, 74, 127 } }, true), -1.0f);
    EXPECT_EQ(moved(map, matter, { { 0, 74, 127 } }, false), 1.0f);
}

TEST(MidiMap, SoftTakeoverWaitsUntilTheControllerReachesTheValue)
{
    struct Case
    {
        const char* what;
        bool soft;
        std::vector<int> values; // controller values, parameter at 0.5
        float value;             // what the last one gave, -1: nothing moved
    };
    const std::vector<Case> cases = {
        { "off by default: jumps", false, { 10 }, 10.0f / 127.0f },
        { "below and staying below", true, { 10, 30, 50 }, -1.0f },
        { "crossing the value takes over", true, { 10, 30, 80 }, 80.0f / 127.0f },
        { "crossing from above", true, { 120, 40 }, 40.0f / 127.0f },
        { "arriving within a step", true, { 64 }, 64.0f / 127.0f },
        { "once taken over it follows", true, { 64, 10 }, 10.0f / 127.0f },
    };
    for (const Case& c : cases)
    {
        kel::midi::MidiMap map;
        ASSERT_TRUE(map.assign(matter, mapping(20, false, 0.0f, 1.0f, false, c.soft)));
        float last = -1.0f;
        for (int v : c.values)
            last = moved(map, matter, { { 0, 20, v } });
        EXPECT_FLOAT_EQ(last, c.value) << c.what;
    }

    // The host moved the parameter: the controller waits for it again.
    kel::midi::MidiMap map;
    ASSERT_TRUE(map.assign(matter, mapping(20, false, 0.0f, 1.0f, false, true)));
    EXPECT_GE(moved(map, matter, { { 0, 20, 64 } }, false, 0.5f), 0.0f);
    map.loseTakeover(matter);
    EXPECT_EQ(moved(map, matter, { { 0, 20, 60 } }, false, 0.9f), -1.0f);
    EXPECT_GE(moved(map, matter, { { 0, 20, 120 } }, false, 0.9f), 0.0f);
}

TEST(MidiMapText, RoundTrip)
{
    kel::midi::MidiMap map;
    ASSERT_TRUE(map.assign(matter, mapping(20)));
    ASSERT_TRUE(map.assign(alien, mapping(20, false, 0.1f, 1.0f / 3.0f, true)));
    ASSERT_TRUE(map.assign(bloom, mapping(2, true, 0.7f, 0.2f, false, true)));
    ASSERT_TRUE(map.assign(kel::sound::parameterIndex("g23"), mapping(119, false, 0.0f, 1.0f, true, true)));

    const std::string text = kel::midi::writeMidiMap(map);
    const kel::midi::MidiMapReading read = kel::midi::readMidiMap(text);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.map, map);
    EXPECT_EQ(kel::midi::writeMidiMap(read.map), text);
    EXPECT_NE(text.find("cc14 2 bloom 0.7 0.2 soft-takeover\n"), std::string::npos) << text;

    const kel::midi::MidiMapReading none = kel::midi::readMidiMap(kel::midi::writeMidiMap(MidiMap {}));
    ASSERT_TRUE(none.ok()) << none.error;
    EXPECT_TRUE(none.map.empty());

    const kel::midi::MidiMapReading edited =
        kel::midi::readMidiMap("kelvatro-midimap 1\r\n\r\n# knobs\r\n  cc 7\tmatter 0 1   soft-takeover inverted\r\nend\r\n# ok\r\n");
    ASSERT_TRUE(edited.ok()) << edited.error;
    EXPECT_EQ(edited.map.mapping(matter), mapping(7, false, 0.0f, 1.0f, true, true));
}

TEST(MidiMapText, RefusesBadFilesWithOneLineReason)
{
    const std::string head = "kelvatro-midimap 1\n";
    struct Case
    {
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases = {
        { "", "not a KELVATRO MIDI map" },
        { "[Tuning]\nnotes=12\n", "not a KELVATRO MIDI map" },
        { "kelvatro-midimap one\nend\n", "not a KELVATRO MIDI map" },
        { "kelvatro-midimap 2\nend\n", "a MIDI map of version 2, newer than this KELVATRO reads (1)" },
        { head, "cut off: the end line is missing" },
        { head + "cc 7 matter 0 1\n", "cut off: the end line is missing" },
        { head + "cc 7 matter 0", "line 2: expected \"cc|cc14 NUMBER PARAMETER MINIMUM MAXIMUM [inverted] [soft-takeover]\"" },
        { head + "cc 7 matterr 0 1\nend\n", "line 2: unknown parameter \"matterr\"" },
        { head + "cc 7 factory 0 1\nend\n", "line 2: parameter \"factory\" cannot be moved by a controller" },
        { head + "cc 7 matter 0 1\ncc 8 matter 0 1\nend\n", "line 3: parameter \"matter\" already has a controller (line 2)" },
        { head + "cc 7 matter 0 1\n# again\ncc 7 matter 0 0.5\nend\n", "line 4: cc 7 to \"matter\" repeats line 2" },
        { head + "cc 64 matter 0 1\nend\n", "line 2: controller 64 is reserved (sustain)" },
        { head + "cc14 6 matter 0 1\nend\n", "line 2: controller 6 is reserved (data entry)" },
        { head + "cc 128 matter 0 1\nend\n", "line 2: controller \"128\" is not a number from 0 to 127" },
        { head + "cc14 40 matter 0 1\nend\n", "line 2: controller \"40\" is not a number from 0 to 31" },
        { head + "cc 7 matter 0 1.5\nend\n", "line 2: the range 0 1.5 is not two numbers from 0 to 1" },
        { head + "cc 7 matter nan 1\nend\n", "line 2: the range nan 1 is not two numbers from 0 to 1" },
        { head + "cc 7 matter 0 1 upside-down\nend\n", "line 2: unknown option \"upside-down\"" },
        { head + "cc 7 matter 0 1 inverted inverted\nend\n", "line 2: option \"inverted\" given twice" },
        { head + "nrpn 7 matter 0 1\nend\n",
          "line 2: expected \"cc|cc14 NUMBER PARAMETER MINIMUM MAXIMUM [inverted] [soft-takeover]\"" },
        { head + "end\ncc 7 matter 0 1\n", "line 3: text after the end line" },
        { head + "cc 7 " + std::string(50, 'm') + " 0 1\nend\n",
          "line 2: unknown parameter \"" + std::string(40, 'm') + "...\"" },
        { head + "cc 7 mat\rter 0 1\nend\n", "line 2: unknown parameter \"mat?ter\"" },
    };
    for (const Case& c : cases)
    {
        const kel::midi::MidiMapReading read = kel::midi::readMidiMap(c.text);
        EXPECT_FALSE(read.ok()) << c.text;
        EXPECT_EQ(read.error, c.error) << c.text;
        EXPECT_TRUE(read.map.empty()) << c.text;
    }
}

} // namespace
