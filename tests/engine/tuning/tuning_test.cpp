#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Engine.h"
#include "KeyboardMapping.h"
#include "Scale.h"
#include "Tuning.h"
#include "TuningMessages.h"

namespace
{

using kel::tuning::TuningError;

constexpr double middleC = 261.6255653005986; // 440 * 2^(-9/12)

double centsBetween(double a, double b)
{
    return 1200.0 * std::log2(a / b);
}

// Far below the hundredth of a cent a tuning must hold: the expected values
// below are written to 16 digits.
constexpr double centsTolerance = 1e-5;

#define EXPECT_HZ(actual, expected) EXPECT_NEAR(centsBetween((actual), (expected)), 0.0, centsTolerance) \
    << (actual) << " Hz against " << (expected) << " Hz"

// A .scl text of n equal steps of a period, the step sizes in cents.
std::string equalDivisions(int n, double periodCents, const char* description)
{
    std::string text = std::string("! generated\n") + description + "\n " + std::to_string(n) + "\n!\n";
    for (int i = 1; i <= n; ++i)
    {
        char line[32];
        std::snprintf(line, sizeof line, "%.6f\n", periodCents * i / n);
        text += line;
    }
    return text;
}

const std::string edo19 = equalDivisions(19, 1200.0, "19 equal divisions of the octave");
const std::string edo31 = equalDivisions(31, 1200.0, "31 equal divisions of the octave");

const char* const justMajor = "! just.scl\n"
                              "5-limit just major\n"
                              "7\n"
                              "9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1\n";

// Bohlen-Pierce in just ratios: thirteen degrees to the tritave 3/1.
const char* const just12 = "! just12.scl\n"
                          "12-tone 5-limit just\n"
                          "12\n"
                          "16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n15/8\n2/1\n";

const char* const tritave = "Just Bohlen-Pierce\n13\n"
                            "27/25\n25/21\n9/7\n7/5\n75/49\n5/3\n9/5\n49/25\n15/7\n7/3\n63/25\n25/9\n3\n";

const char* const mixed = "cents and ratios\n4\n100.0\n9/8\n3/2 perfect fifth\n1200. octave\n";

// A text that must be refused, with the line and words of its error.
struct BadText
{
    const char* name;
    std::string text;
    int line;
    const char* says;
};

template <typename T>
void expectRefused(const kel::tuning::Parsed<T>& parsed, TuningError::File file, int line, const char* says)
{
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error.file, file);
    EXPECT_EQ(parsed.error.line, line);
    EXPECT_NE(parsed.error.what.find(says), std::string::npos) << parsed.error.what;
}

// -------------------------------------------------------------- .scl files

TEST(ScaleFile, ReadsScalesInCentsRatiosAndBoth)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* description;
        int degrees;
        std::vector<std::pair<int, double>> ratios; // degree (1-based), ratio to 1/1
    };
    const Case cases[] = {
        { "19 equal", edo19, "19 equal divisions of the octave", 19,
          { { 1, std::exp2(1.0 / 19.0) }, { 11, std::exp2(11.0 / 19.0) }, { 19, 2.0 } } },
        { "31 equal", edo31, "31 equal divisions of the octave", 31, { { 18, std::exp2(18.0 / 31.0) }, { 31, 2.0 } } },
        { "just ratios", justMajor, "5-limit just major", 7, { { 1, 1.125 }, { 2, 1.25 }, { 6, 1.875 }, { 7, 2.0 } } },
        { "tritave", tritave, "Just Bohlen-Pierce", 13, { { 1, 27.0 / 25.0 }, { 4, 1.4 }, { 13, 3.0 } } },
        { "mixed", mixed, "cents and ratios", 4,
          { { 1, std::exp2(1.0 / 12.0) }, { 2, 1.125 }, { 3, 1.5 }, { 4, 2.0 } } },
        { "comments, blank lines, tabs, CRLF and a byte order mark",
          "\xEF\xBB\xBF! odd.scl\r\n!\r\n  Odd  spacing \t\r\n\r\n\t 3 \r\n! between\r\n\r\n\t700.0\t! fifth\r\n"
          "  3/2\r\n 2 ! octave\r\n\r\n! end\r\n",
          "Odd  spacing", 3, { { 1, std::exp2(700.0 / 1200.0) }, { 2, 1.5 }, { 3, 2.0 } } },
        { "old Mac line ends, blank description, no final line end", "!x\r\r2\r3/2\r2", "", 2, { { 1, 1.5 }, { 2, 2.0 } } },
        { "large whole numbers", "big\n1\n4294967296/2147483648\n", "big", 1, { { 1, 2.0 } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const kel::tuning::Parsed<kel::tuning::Scale> parsed = kel::tuning::parseScale(c.text);
        ASSERT_TRUE(parsed) << parsed.error.line << ": " << parsed.error.what;
        EXPECT_EQ(parsed.value->description, c.description);
        EXPECT_EQ(parsed.value->degreeCount(), c.degrees);
        for (const auto& [degree, ratio] : c.ratios)
            EXPECT_NEAR(centsBetween(parsed.value->ratios[static_cast<std::size_t>(degree - 1)], ratio), 0.0, 1e-6)
                << "degree " << degree;
    }
}

TEST(ScaleFile, RefusesBadFilesNamingTheLine)
{
    const std::string many = equalDivisions(2049, 1200.0, "too many");
    const BadText cases[] = {
        { "empty", "", 0, "empty" },
        { "only blank lines", " \n\t\r\n", 0, "empty" },
        { "only comments and a description", "! a\nname\n! b\n", 0, "ends before the note count" },
        { "count not a number", "name\ntwelve\n100.0\n", 2, "\"twelve\" is not a whole number" },
        { "count negative", "name\n-3\n", 2, "at least 1" },
        { "count zero", "name\n0\n", 2, "at least 1" },
        { "count above 2048", many, 3, "2048" },
        { "fewer pitches than the count", "name\n! c\n3\n100.0\n2/1\n", 3, "the note count is 3 but the file has 2 pitches" },
        { "more pitches than the count", "name\n2\n100.0\n2/1\n! c\n3/1\n", 6, "more pitches than the note count 2" },
        { "zero cents", "name\n2\n0.0\n2/1\n", 3, "not above 0 cents" },
        { "negative cents", "name\n2\n-100.0\n2/1\n", 3, "not above 0 cents" },
        { "zero ratio", "name\n2\n0/1\n2/1\n", 3, "not a positive ratio" },
        { "zero whole number", "name\n1\n0\n", 3, "not a positive ratio" },
        { "negative ratio", "name\n2\n-3/2\n2/1\n", 3, "not a positive ratio" },
        { "negative denominator", "name\n2\n3/-2\n2/1\n", 3, "not a positive ratio" },
        { "division by zero", "name\n2\n3/0\n2/1\n", 3, "divides by zero" },
        { "a word", "name\n2\nfifth\n2/1\n", 3, "\"fifth\" is not a pitch" },
        { "half a ratio", "name\n2\n3/\n2/1\n", 3, "\"3/\" is not a pitch" },
        { "two points", "name\n2\n1.2.3\n2/1\n", 3, "not a number of cents" },
        { "a number too large", "name\n1\n99999999999999999999/1\n", 3, "not a pitch" },
        { "period below 1/1", "name\n2\n3/2\n1/2\n", 4, "period" },
        { "period at 1/1", "name\n1\n1/1\n", 3, "period" },
        { "larger than 1 MB", "name\n1\n2/1\n" + std::string(1024 * 1024, '!'), 0, "larger than 1 MB" },
    };
    for (const BadText& c : cases)
    {
        SCOPED_TRACE(c.name);
        expectRefused(kel::tuning::parseScale(c.text), TuningError::File::scale, c.line, c.says);
    }
}

// -------------------------------------------------------------- .kbm files

// Keys 60..67 play a C major scale of a twelve-degree scale; each next eight
// keys an octave higher. A at 432 Hz.
const char* const whiteKeys = "! white.kbm\n"
                              "7      ! map size\n"
                              "0\n127\n"
                              "60     ! middle\n"
                              "65     ! reference key: A\n"
                              "432.0  ! reference frequency\n"
                              "12     ! formal octave\n"
                              "0\n2\n4\n5\n7\n9\n11\n";

// Twelve keys to the octave, the black keys silent, keys 36..96 only.
const char* const blackKeysSilent = "12\n36\n96\n60\n60\n261.6255653005986\n12\n"
                                    "0\nx\n2\nx\n4\n5\nx\n7\nx\n9\nx ! B flat\n11\n";

TEST(KeyboardMappingFile, ReadsEveryField)
{
    const kel::tuning::Parsed<kel::tuning::KeyboardMapping> parsed = kel::tuning::parseKeyboardMapping(whiteKeys);
    ASSERT_TRUE(parsed) << parsed.error.line << ": " << parsed.error.what;
    const kel::tuning::KeyboardMapping& m = *parsed.value;
    EXPECT_EQ(m.mapSize, 7);
    EXPECT_EQ(m.firstKey, 0);
    EXPECT_EQ(m.lastKey, 127);
    EXPECT_EQ(m.middleKey, 60);
    EXPECT_EQ(m.referenceKey, 65);
    EXPECT_EQ(m.referenceHz, 432.0);
    EXPECT_EQ(m.octaveDegree, 12);
    EXPECT_EQ(m.degrees, (std::vector<int> { 0, 2, 4, 5, 7, 9, 11 }));
    // Keys below the middle key wrap into the previous repeat.
    EXPECT_EQ(m.degreeOfKey(60), 0);
    EXPECT_EQ(m.degreeOfKey(67), 12);
    EXPECT_EQ(m.degreeOfKey(59), -1);
    EXPECT_EQ(m.degreeOfKey(53), -12);
    EXPECT_EQ(m.degreeOfKey(52), -13);

    const kel::tuning::Parsed<kel::tuning::KeyboardMapping> silent = kel::tuning::parseKeyboardMapping(blackKeysSilent);
    ASSERT_TRUE(silent) << silent.error.line << ": " << silent.error.what;
    EXPECT_EQ(silent.value->degreeOfKey(61), kel::tuning::KeyboardMapping::unmapped);
    EXPECT_EQ(silent.value->degreeOfKey(70), kel::tuning::KeyboardMapping::unmapped);
    EXPECT_EQ(silent.value->degreeOfKey(71), 11);
    EXPECT_EQ(silent.value->degreeOfKey(48), -12);

    // Entries left out at the end are silent keys.
    const kel::tuning::Parsed<kel::tuning::KeyboardMapping> short_ = kel::tuning::parseKeyboardMapping("4\n0\n127\n60\n60\n440\n3\n0\n1\n");
    ASSERT_TRUE(short_) << short_.error.what;
    EXPECT_EQ(short_.value->degreeOfKey(61), 1);
    EXPECT_EQ(short_.value->degreeOfKey(62), kel::tuning::KeyboardMapping::unmapped);
    EXPECT_EQ(short_.value->degreeOfKey(64), 3);
}

TEST(KeyboardMappingFile, RefusesBadFilesNamingTheLine)
{
    const BadText cases[] = {
        { "empty", "", 0, "empty" },
        { "ends in the header", "! m\n0\n0\n127\n60\n", 0, "ends before the reference key" },
        { "no formal octave", "0\n0\n127\n60\n69\n440\n", 0, "ends before the degree of the formal octave" },
        { "size not a number", "twelve\n0\n127\n60\n69\n440\n12\n", 1, "map size \"twelve\"" },
        { "negative size", "-1\n0\n127\n60\n69\n440\n12\n", 1, "map size must be 0 to 2048" },
        { "key above 127", "0\n0\n128\n60\n69\n440\n12\n", 3, "last key must be 0 to 127" },
        { "negative key", "0\n0\n127\n-5\n69\n440\n12\n", 4, "middle key must be 0 to 127" },
        { "first key above the last", "0\n100\n20\n60\n69\n440\n12\n", 3, "below the first key" },
        { "zero frequency", "0\n0\n127\n60\n69\n0.0\n12\n", 6, "above 0 Hz" },
        { "negative frequency", "0\n0\n127\n60\n69\n-440\n12\n", 6, "above 0 Hz" },
        { "frequency not a number", "0\n0\n127\n60\n69\nA440\n12\n", 6, "\"A440\" is not a number" },
        { "negative octave degree", "0\n0\n127\n60\n69\n440\n-12\n", 7, "formal octave degree must be" },
        { "an entry neither degree nor x", "2\n0\n127\n60\n60\n440\n12\n0\ny\n", 9, "\"y\" is neither a degree nor x" },
        { "a negative entry", "2\n0\n127\n60\n60\n440\n12\n0\n-2\n", 9, "not a degree" },
        { "more entries than the size", "2\n0\n127\n60\n60\n440\n12\n0\n1\n! c\n2\n", 11, "map size 2" },
        { "entries for a linear map", "0\n0\n127\n60\n60\n440\n12\n0\n", 8, "map size 0" },
        { "reference key on an x", "2\n0\n127\n60\n61\n440\n12\n0\nx\n", 5, "reference key 61 is not mapped" },
        { "reference key left out", "2\n0\n127\n60\n61\n440\n12\n0\n", 5, "reference key 61 is not mapped" },
        { "larger than 1 MB", "0\n0\n127\n60\n69\n440\n12\n" + std::string(1024 * 1024, '!'), 0, "larger than 1 MB" },
    };
    for (const BadText& c : cases)
    {
        SCOPED_TRACE(c.name);
        expectRefused(kel::tuning::parseKeyboardMapping(c.text), TuningError::File::mapping, c.line, c.says);
    }
}

// ---------------------------------------------------------- key frequencies

TEST(TuningTable, TwelveToneDefaultIsTheEnginesOwnPitchToTheBit)
{
    const kel::tuning::TuningTable table;
    EXPECT_TRUE(table.equalTemperament);
    kel::synth::Engine engine;
    for (int key = 0; key < kel::tuning::keyCount; ++key)
    {
        const int voice = engine.startNote(key, 1, 1.0f);
        EXPECT_TRUE(table.isMapped(key));
        EXPECT_EQ(table.frequency(key), engine.voices()[static_cast<std::size_t>(voice)].frequency) << "key " << key;
    }
    EXPECT_EQ(table.frequency(69), 440.0);
    EXPECT_EQ(table.frequency(60), middleC);
    EXPECT_EQ(kel::tuning::KeyboardMapping {}.referenceHz, middleC);
    EXPECT_FALSE(table.isMapped(-1));
    EXPECT_FALSE(table.isMapped(128));
}

TEST(TuningTable, ATwelveStepScaleOfHundredCentsPlaysEqualTemperament)
{
    const kel::tuning::Parsed<kel::tuning::Tuning> tuning = kel::tuning::makeTuning(equalDivisions(12, 1200.0, "12 tone"), std::nullopt);
    ASSERT_TRUE(tuning) << tuning.error.what;
    EXPECT_FALSE(tuning.value->table.equalTemperament);
    for (int key = 0; key < kel::tuning::keyCount; ++key)
        EXPECT_HZ(tuning.value->table.frequency(key), 440.0 * std::exp2((key - 69) / 12.0));
}

TEST(TuningTable, KeysSoundAtTheirDegreesWorkedOutByHand)
{
    struct Key
    {
        int key;
        double hz; // 0: silent
    };
    struct Case
    {
        const char* name;
        std::string scale;
        std::optional<std::string> mapping;
        std::vector<Key> keys;
    };
    const Case cases[] = {
        { "just major, key 60 on degree 0", justMajor, std::nullopt,
          { { 60, middleC }, { 62, 327.0319566257483 }, { 59, 245.2739674693112 }, { 67, 523.2511306011972 },
            { 53, 130.8127826502993 }, { 69, 654.0639132514966 } } },
        { "19 equal", edo19, std::nullopt,
          { { 61, 271.34627480760247 }, { 65, 313.977552428407 }, { 79, 523.2511306011972 }, { 41, 130.8127826502993 } } },
        { "31 equal", edo31, std::nullopt, { { 78, 391.26571138650417 }, { 29, 130.8127826502993 } } },
        { "tritave", tritave, std::nullopt,
          { { 73, 784.8766959017959 }, { 47, 87.20852176686621 }, { 64, 366.27579142083806 }, { 51, 122.09193047361268 } } },
        { "mixed", mixed, std::nullopt, { { 61, middleC * std::exp2(1.0 / 12.0) }, { 65, 554.3652619537442 }, { 59, 196.21917397544897 } } },
        { "white keys at A 432", equalDivisions(12, 1200.0, "12"), std::string(whiteKeys),
          { { 60, 256.86873684058776 }, { 65, 432.0 }, { 67, 513.7374736811755 }, { 59, 242.45180243482457 } } },
        { "black keys silent, keys 36..96", equalDivisions(12, 1200.0, "12"), std::string(blackKeysSilent),
          { { 60, middleC }, { 61, 0.0 }, { 62, 293.6647679174076 }, { 70, 0.0 }, { 71, 493.88330125612407 },
            { 36, 65.40639132514966 }, { 35, 0.0 }, { 96, 2093.004522404789 }, { 97, 0.0 } } },
        { "linear map, key 62 on degree 0 at 300 Hz", justMajor, std::string("0\n0\n127\n62\n62\n300\n0\n"),
          { { 62, 300.0 }, { 63, 337.5 }, { 61, 281.25 }, { 69, 600.0 } } },
        { "reference key away from degree 0", justMajor, std::string("0\n0\n127\n60\n63\n400\n7\n"),
          { { 63, 400.0 }, { 60, 300.0 }, { 67, 600.0 } } },
        { "a three-key map of a tritave scale, repeating every 13 degrees", tritave,
          std::string("3\n0\n127\n60\n60\n100\n13\n0\n6\n13\n"),
          { { 60, 100.0 }, { 61, 500.0 / 3.0 }, { 62, 300.0 }, { 63, 300.0 }, { 64, 500.0 }, { 57, 100.0 / 3.0 } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const kel::tuning::Parsed<kel::tuning::Tuning> tuning = kel::tuning::makeTuning(c.scale, c.mapping);
        ASSERT_TRUE(tuning) << tuning.error.line << ": " << tuning.error.what;
        for (const Key& k : c.keys)
        {
            SCOPED_TRACE("key " + std::to_string(k.key));
            EXPECT_EQ(tuning.value->table.isMapped(k.key), k.hz > 0.0);
            if (k.hz > 0.0)
                EXPECT_HZ(tuning.value->table.frequency(k.key), k.hz);
            else
                EXPECT_EQ(tuning.value->table.frequency(k.key), 0.0);
        }
    }
}

TEST(TuningTable, AMappingNamingDegreesTheScaleLacksIsRefusedAtItsLine)
{
    const std::string fiveDegrees = equalDivisions(5, 1200.0, "5");
    const BadText cases[] = {
        { "an entry", "3\n0\n127\n60\n60\n440\n5\n0\n! c\n6\n2\n", 10, "map entry 6 is beyond the 5 degrees" },
        { "the formal octave", "3\n0\n127\n60\n60\n440\n7\n0\n1\n2\n", 7, "formal octave degree 7 is beyond" },
    };
    for (const BadText& c : cases)
    {
        SCOPED_TRACE(c.name);
        expectRefused(kel::tuning::makeTuning(fiveDegrees, c.text), TuningError::File::mapping, c.line, c.says);
    }
    // Degree 5 is the period itself, and a linear map names no degrees.
    EXPECT_TRUE(kel::tuning::makeTuning(fiveDegrees, "2\n0\n127\n60\n60\n440\n5\n0\n5\n"));
    EXPECT_TRUE(kel::tuning::makeTuning(fiveDegrees, "0\n0\n127\n60\n60\n440\n12\n"));
}

// -------------------------------------------------------- the kept tuning

TEST(Tuning, KeepsBothTextsSoThatAStoredTuningComesBackTheSame)
{
    const std::string mapping = whiteKeys;
    const kel::tuning::Parsed<kel::tuning::Tuning> made = kel::tuning::makeTuning(std::string(just12), mapping);
    ASSERT_TRUE(made) << made.error.what;
    EXPECT_EQ(made.value->scaleText, just12);
    EXPECT_EQ(made.value->mappingText, mapping);
    EXPECT_TRUE(made.value->hasScale());
    EXPECT_EQ(made.value->scale.description, "12-tone 5-limit just");
    EXPECT_HZ(made.value->table.frequency(65), 432.0);
    EXPECT_HZ(made.value->table.frequency(66), 432.0 * (15.0 / 8.0) / (5.0 / 3.0));

    const kel::tuning::Parsed<kel::tuning::Tuning> restored = kel::tuning::makeTuning(made.value->scaleText, made.value->mappingText);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored.value->table.hz, made.value->table.hz);
    EXPECT_EQ(restored.value->table.mapped, made.value->table.mapped);
}

TEST(Tuning, WithoutFilesIsTwelveToneAndAMappingAloneMapsTwelveTone)
{
    const kel::tuning::Parsed<kel::tuning::Tuning> none = kel::tuning::makeTuning(std::nullopt, std::nullopt);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none.value->hasScale());
    EXPECT_FALSE(none.value->hasMapping());
    EXPECT_TRUE(none.value->table.equalTemperament);
    EXPECT_EQ(none.value->table.hz, kel::tuning::TuningTable {}.hz);
    EXPECT_EQ(none.value->scale.degreeCount(), 12);

    const kel::tuning::Parsed<kel::tuning::Tuning> mapped = kel::tuning::makeTuning(std::nullopt, std::string(whiteKeys));
    ASSERT_TRUE(mapped);
    EXPECT_FALSE(mapped.value->hasScale());
    EXPECT_FALSE(mapped.value->table.equalTemperament);
    EXPECT_HZ(mapped.value->table.frequency(65), 432.0);
    EXPECT_HZ(mapped.value->table.frequency(61), 432.0 * std::exp2(-7.0 / 12.0));
}

TEST(Tuning, ARefusedPairSaysWhichFileAndLine)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> scale;
        std::optional<std::string> mapping;
        TuningError::File file;
        const char* line;
    };
    const Case cases[] = {
        { "an empty scale is not the default", std::string(), std::nullopt, TuningError::File::scale, "just.scl: the file is empty" },
        { "bad scale, good mapping", std::string("x\n2\n3/2\n"), std::string(whiteKeys), TuningError::File::scale,
          "just.scl, line 2: the note count is 2 but the file has 1 pitches" },
        { "good scale, bad mapping", std::string(justMajor), std::string("0\n0\n127\n60\n60\n-1\n7\n"),
          TuningError::File::mapping, "white.kbm, line 6: the reference frequency must be above 0 Hz" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const kel::tuning::Parsed<kel::tuning::Tuning> tuning = kel::tuning::makeTuning(c.scale, c.mapping);
        ASSERT_FALSE(tuning);
        EXPECT_EQ(tuning.error.file, c.file);
        const char* name = c.file == TuningError::File::scale ? "just.scl" : "white.kbm";
        EXPECT_EQ(kel::tuning::describeTuningError(name, tuning.error), c.line);
    }
}

// --------------------------------------------------- MIDI Tuning Standard

using Bytes = std::vector<std::uint8_t>;

kel::tuning::TuningChange parse(const Bytes& message)
{
    return kel::tuning::parseTuningMessage(message.data(), message.size());
}

Bytes octaveMessage(std::uint8_t form, std::uint8_t ff, std::uint8_t gg, std::uint8_t hh, const Bytes& values)
{
    Bytes m { 0xF0, 0x7F, 0x7F, 0x08, form, ff, gg, hh };
    for (const std::uint8_t v : values)
        m.push_back(v);
    m.push_back(0xF7);
    return m;
}

TEST(TuningMessage, SingleNoteChangesRetuneTheirKeysOnly)
{
    struct Case
    {
        const char* name;
        Bytes message;
        std::vector<std::pair<int, double>> keys; // key, Hz
    };
    const Case cases[] = {
        { "key 60 to A 440", { 0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 60, 69, 0, 0, 0xF7 }, { { 60, 440.0 } } },
        { "without F0 and F7, any device", { 0x7F, 0x10, 0x08, 0x02, 0x05, 0x01, 60, 69, 0, 0 }, { { 60, 440.0 } } },
        { "half a semitone up, two keys",
          { 0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x02, 69, 69, 0x40, 0x00, 0, 0, 0, 0, 0xF7 },
          { { 69, 440.0 * std::exp2(0.5 / 12.0) }, { 0, 440.0 * std::exp2(-69.0 / 12.0) } } },
        { "finest step", { 0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 10, 69, 0x00, 0x01, 0xF7 },
          { { 10, 440.0 * std::exp2(1.0 / 16384.0 / 12.0) } } },
        { "with bank; 7F 7F 7F changes nothing",
          { 0xF0, 0x7F, 0x7F, 0x08, 0x07, 0x03, 0x00, 0x02, 64, 0x7F, 0x7F, 0x7F, 127, 0x7F, 0x7F, 0x7E, 0xF7 },
          { { 127, 440.0 * std::exp2((127.0 + 16382.0 / 16384.0 - 69.0) / 12.0) } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        kel::tuning::TuningTable table;
        const kel::tuning::TuningTable before = table;
        const std::bitset<kel::tuning::keyCount> changed = kel::tuning::applyTuningChange(table, parse(c.message));
        EXPECT_EQ(changed.count(), c.keys.size());
        EXPECT_FALSE(table.equalTemperament);
        for (int key = 0; key < kel::tuning::keyCount; ++key)
            EXPECT_TRUE(changed[static_cast<std::size_t>(key)] || table.frequency(key) == before.frequency(key)) << "key " << key;
        for (const auto& [key, hz] : c.keys)
        {
            EXPECT_TRUE(changed[static_cast<std::size_t>(key)]) << "key " << key;
            EXPECT_HZ(table.frequency(key), hz);
        }
    }
}

TEST(TuningMessage, ASingleNoteChangeMakesAnUnmappedKeySound)
{
    kel::tuning::Parsed<kel::tuning::Tuning> tuning = kel::tuning::makeTuning(std::nullopt, std::string(blackKeysSilent));
    ASSERT_TRUE(tuning);
    kel::tuning::TuningTable& table = tuning.value->table;
    ASSERT_FALSE(table.isMapped(61));
    kel::tuning::applyTuningChange(table, parse({ 0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 61, 61, 0, 0, 0xF7 }));
    EXPECT_TRUE(table.isMapped(61));
    EXPECT_EQ(table.frequency(61), kel::tuning::TuningTable {}.frequency(61));
}

TEST(TuningMessage, OctaveTuningOffsetsEveryPitchClassFromEqualTemperament)
{
    Bytes oneByte(12, 0x40);
    oneByte[0] = 0x00;  // C  -64 cents
    oneByte[7] = 0x42;  // G  +2 cents
    oneByte[11] = 0x7F; // B  +63 cents
    Bytes twoByte;
    for (int pitchClass = 0; pitchClass < 12; ++pitchClass)
    {
        const int value = pitchClass == 0 ? 0x0000 : pitchClass == 9 ? 0x3FFF : pitchClass == 4 ? 0x1000 : 0x2000;
        twoByte.push_back(static_cast<std::uint8_t>(value >> 7));
        twoByte.push_back(static_cast<std::uint8_t>(value & 0x7F));
    }
    struct Case
    {
        const char* name;
        Bytes message;
        std::vector<std::pair<int, double>> cents; // key, cents from equal temperament
    };
    const Case cases[] = {
        { "1-byte, all channels", octaveMessage(0x08, 0x03, 0x7F, 0x7F, oneByte),
          { { 60, -64.0 }, { 0, -64.0 }, { 67, 2.0 }, { 71, 63.0 }, { 127, 2.0 }, { 69, 0.0 } } },
        { "1-byte, channel 16 only", octaveMessage(0x08, 0x02, 0x00, 0x00, oneByte), { { 48, -64.0 }, { 83, 63.0 } } },
        { "2-byte, channel 1 only", octaveMessage(0x09, 0x00, 0x00, 0x01, twoByte),
          { { 60, -100.0 }, { 69, 100.0 * 8191.0 / 8192.0 }, { 64, -50.0 }, { 65, 0.0 } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        kel::tuning::TuningTable table;
        const std::bitset<kel::tuning::keyCount> changed = kel::tuning::applyTuningChange(table, parse(c.message));
        EXPECT_TRUE(changed.all());
        EXPECT_FALSE(table.equalTemperament);
        for (const auto& [key, cents] : c.cents)
            EXPECT_HZ(table.frequency(key), 440.0 * std::exp2((key - 69 + cents / 100.0) / 12.0)) << "key " << key;
    }
    // The channels, bit 0 for channel 1.
    EXPECT_EQ(parse(octaveMessage(0x08, 0x02, 0x01, 0x40, oneByte)).channels, (1u << 15) | (1u << 7) | (1u << 6));
}

TEST(TuningMessage, MalformedOrForeignMessagesChangeNothing)
{
    const Bytes good { 0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 60, 69, 0, 0, 0xF7 };
    const auto without = [&](std::size_t from, std::size_t count) {
        Bytes m = good;
        m.erase(m.begin() + static_cast<long>(from), m.begin() + static_cast<long>(from + count));
        return m;
    };
    const auto with = [&](std::size_t at, std::uint8_t value) {
        Bytes m = good;
        m[at] = value;
        return m;
    };
    struct Case
    {
        const char* name;
        Bytes message;
    };
    const Case cases[] = {
        { "empty", {} },
        { "framing only", { 0xF0, 0xF7 } },
        { "a byte of an entry missing", without(10, 1) },
        { "a whole entry missing", without(7, 4) },
        { "an extra byte", [&] { Bytes m = good; m.insert(m.end() - 1, 0x00); return m; }() },
        { "no entries", { 0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x00, 0xF7 } },
        { "a data byte above 7F", with(9, 0x80) },
        { "a status byte inside", with(8, 0xF7) },
        { "non-real-time", with(1, 0x7E) },
        { "not a tuning message", with(3, 0x09) },
        { "a bulk dump request", with(4, 0x00) },
        { "an unknown form", with(4, 0x0A) },
        { "a maker's own message", { 0xF0, 0x41, 0x10, 0x42, 0x12, 0xF7 } },
        { "bank form without its bank", { 0xF0, 0x7F, 0x7F, 0x08, 0x07, 0xF7 } },
        { "octave form one value short", octaveMessage(0x08, 0x03, 0x7F, 0x7F, Bytes(11, 0x40)) },
        { "2-byte octave form with 1-byte values", octaveMessage(0x09, 0x03, 0x7F, 0x7F, Bytes(12, 0x40)) },
        { "octave form for no channel", octaveMessage(0x08, 0x00, 0x00, 0x00, Bytes(12, 0x00)) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        kel::tuning::Parsed<kel::tuning::Tuning> tuning = kel::tuning::makeTuning(std::string(justMajor), std::nullopt);
        ASSERT_TRUE(tuning);
        kel::tuning::TuningTable& table = tuning.value->table;
        const kel::tuning::TuningTable before = table;
        EXPECT_TRUE(kel::tuning::applyTuningChange(table, parse(c.message)).none());
        EXPECT_EQ(table.hz, before.hz);
        EXPECT_EQ(table.mapped, before.mapped);
        EXPECT_EQ(table.equalTemperament, before.equalTemperament);
    }
    EXPECT_EQ(kel::tuning::parseTuningMessage(nullptr, 12).kind, kel::tuning::TuningChange::Kind::none);
    kel::tuning::TuningTable untouched;
    kel::tuning::applyTuningChange(untouched, parse(octaveMessage(0x08, 0x00, 0x00, 0x00, Bytes(12, 0x00))));
    EXPECT_TRUE(untouched.equalTemperament);
}

} // namespace
