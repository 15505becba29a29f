#include "ParameterTable.h"
#include "ParameterText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

const kel::sound::Parameter& row(const char* id)
{
    return kel::sound::parameterTable[static_cast<std::size_t>(kel::sound::parameterIndex(id))];
}

} // namespace

TEST(ParameterText, ValuesReadInTheWordsAndUnitsOfTheWindow)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    const Case cases[] = {
        { "matter", 0.71f, "71 %" },
        { "matter", 0.995f, "100 %" }, // half a percent rounds up, as the knob does
        { "matter", 0.994f, "99 %" },
        { "gain", 0.0f, "0 %" },
        { "tempo", 145.0f, "145.0 BPM" },
        { "tempo", 70.04f, "70.0 BPM" },
        { "g0", 0.08f, "0.080" },
        { "g23", 1.0f, "1.000" },
        { "chord", 3.0f, "Dominant 7" },
        { "chord", 0.0f, "Off" },
        { "pattern", 1.0f, "Chrome 303" },
        { "modRoute", 6.0f, "Vibrato" },
        { "pitchRoute", 6.0f, "FX Flood" },
        { "sync", 1.0f, "On" },
        { "sync", 0.0f, "Off" },
        { "bendRange", 12.0f, "+/- 12 semitones" },
        { "seed", 1234.0f, "1234" },
        { "factory", 48.0f, "Neural Acid" },
        { "factory", -1.0f, "None" },
        { "engine", 0.0f, "Legacy v0.1" },
        // Whole-numbered kinds round to the nearest value within the range.
        { "chord", 2.6f, "Dominant 7" },
        { "chord", 9.0f, "Dominant 7" },
        { "factory", -7.0f, "None" },
        { "bendRange", std::numeric_limits<float>::quiet_NaN(), "+/- 1 semitones" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(kel::sound::valueText(row(c.id), c.value), c.text) << c.id << " " << c.value;
}

TEST(ParameterText, EveryValueReadsBackFromItsOwnText)
{
    for (const kel::sound::Parameter& p : kel::sound::parameterTable)
    {
        const bool whole = p.kind != kel::sound::ParameterKind::real;
        const float step = whole ? 1.0f : (p.max - p.min) / 20.0f;
        for (float v = p.min; v <= p.max && (v - p.min) / step < 200.0f; v += step)
        {
            const auto text = kel::sound::valueText(p, v);
            const auto back = kel::sound::valueFromText(p, text);
            ASSERT_TRUE(back.has_value()) << p.id << " '" << text << "'";
            // The text keeps what it shows: whole percent, one decimal of tempo, three of a gene.
            const float shown = p.display == kel::sound::ValueDisplay::percent ? 0.005f
                                : p.display == kel::sound::ValueDisplay::tempo  ? 0.05f
                                : p.display == kel::sound::ValueDisplay::fine   ? 0.0005f
                                                                          : 0.0f;
            EXPECT_NEAR(*back, v, shown + 1e-6f) << p.id << " '" << text << "'";
        }
    }
}

TEST(ParameterText, TypedTextIsReadAsTheUserMeantIt)
{
    struct Case
    {
        const char* id;
        const char* text;
        float value;
    };
    const Case cases[] = {
        { "matter", "50", 0.5f },        // a number alone is in the shown unit
        { "matter", " 12 % ", 0.12f },
        { "matter", "7%", 0.07f },
        { "matter", "250 %", 1.0f },     // clamped to the range
        { "tempo", "150 BPM", 150.0f },
        { "tempo", "10", 70.0f },
        { "g3", "0.25", 0.25f },
        { "chord", "minor", 1.0f },      // names in any case
        { "chord", "2", 2.0f },          // or their numbers
        { "sync", "off", 0.0f },
        { "sync", "true", 1.0f },
        { "bendRange", "+/- 5 semitones", 5.0f },
        { "bendRange", "7", 7.0f },
        { "factory", "Neural Acid", 48.0f },
        { "factory", "none", -1.0f },
        { "seed", "99.6", 100.0f },
    };
    for (const auto& c : cases)
    {
        const auto v = kel::sound::valueFromText(row(c.id), c.text);
        ASSERT_TRUE(v.has_value()) << c.id << " '" << c.text << "'";
        EXPECT_FLOAT_EQ(*v, c.value) << c.id << " '" << c.text << "'";
    }

    // Text that names no value and holds no number leaves the value to the caller.
    for (const char* text : { "", "abc", "fast", "%", "+/-", ".", "inf", "nan", "0x10" })
        for (const char* id : { "matter", "tempo", "chord", "sync", "factory" })
        {
            const auto v = kel::sound::valueFromText(row(id), text);
            if (std::string(text) == "0x10")
                EXPECT_TRUE(v.has_value()) << "the leading 0 is a number"; // not read as hexadecimal
            else
                EXPECT_FALSE(v.has_value()) << id << " '" << text << "'";
        }
}
