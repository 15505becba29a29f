#include "processor_fixture.h"

#include "Genome.h"
#include "ParameterText.h"
#include "Patterns.h"
#include "FactorySounds.h"

#include <gtest/gtest.h>

namespace
{

struct Expected
{
    std::string id;
    std::string name;
    float defaultValue;
};

std::vector<Expected> expectedParameters()
{
    std::vector<Expected> list = {
        { "x", "Galaxy X", 0.5f }, { "y", "Galaxy Y", 0.5f }, { "matter", "Matter", 0.45f },
        { "alien", "Alien", 0.3f }, { "motion", "Motion", 0.25f }, { "bloom", "Bloom", 0.45f },
        { "space", "Space", 0.35f }, { "gain", "Output", 0.65f }, { "seed", "Constellation seed", 1.0f },
        { "depth", "Mutation range", 1.0f }, { "resonator", "Resonator", 0.25f }, { "shatter", "Shatter", 0.0f },
        { "halo", "Halo", 0.35f }, { "engine", "Sound engine", 1.0f }, { "factory", "Factory sound", 0.0f },
    };
    const auto core = kel::sound::makeCore(0, 31);
    for (int i = 0; i < 24; ++i)
        list.push_back({ "g" + std::to_string(i), "Core gene " + std::to_string(i + 1), core[static_cast<size_t>(i)] });
    const std::vector<Expected> tail = {
        { "weird", "Weirdness", 0.0f }, { "acid", "Acid filter", 0.0f }, { "chord", "Chord voices", 0.0f },
        { "pattern", "Held-note pattern", 0.0f }, { "tempo", "Free tempo", 145.0f }, { "sync", "Host sync", 1.0f },
        { "stepGate", "Pattern gate", 0.58f }, { "pitchRoute", "Pitch wheel destination", 0.0f },
        { "modRoute", "Mod wheel destination", 0.0f }, { "bendRange", "Pitch bend semitones", 2.0f },
        { "pitchDepth", "Pitch wheel depth", 1.0f }, { "modDepth", "Mod wheel depth", 0.85f },
        { "vibrato", "Captured vibrato", 0.0f }, { "mpe", "MPE", 0.0f },
        { "pressureRoute", "Pressure destination", 0.0f }, { "pressureDepth", "Pressure depth", 1.0f },
        { "timbreRoute", "Timbre destination", 1.0f }, { "timbreDepth", "Timbre depth", 0.7f },
    };
    list.insert(list.end(), tail.begin(), tail.end());
    return list;
}

} // namespace

TEST(ProcessorParameters, FiftySevenInFixedOrderWithNamesAndVersionHint)
{
    KelvatroProcessor p;
    const auto& params = p.getParameters();
    const auto expected = expectedParameters();
    ASSERT_EQ(params.size(), 57);
    ASSERT_EQ(expected.size(), 57u);

    for (int i = 0; i < params.size(); ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(params[i]);
        ASSERT_NE(ranged, nullptr);
        SCOPED_TRACE(expected[static_cast<size_t>(i)].id);
        EXPECT_EQ(ranged->getParameterID(), juce::String(expected[static_cast<size_t>(i)].id.c_str()));
        EXPECT_EQ(ranged->getName(100), juce::String(expected[static_cast<size_t>(i)].name.c_str()));
        EXPECT_EQ(ranged->getVersionHint(), 1);
        EXPECT_EQ(ranged->getLabel(), juce::String());
        // "factory" only labels the sound: not offered for automation.
        EXPECT_EQ(ranged->isAutomatable(), ranged->getParameterID() != "factory");
    }
}

TEST(ProcessorParameters, DefaultStateHoldsTableDefaultsAndStartupSoundIsLoaded)
{
    KelvatroProcessor p;
    for (const auto& e : expectedParameters())
    {
        SCOPED_TRACE(e.id);
        const auto child = p.defaultState.getChildWithProperty("id", juce::String(e.id.c_str()));
        ASSERT_TRUE(child.isValid());
        EXPECT_FLOAT_EQ(static_cast<float>(child.getProperty("value")), e.defaultValue);
    }
    EXPECT_EQ(p.parameters.getRawParameterValue("factory")->load(), 48.0f);
    EXPECT_EQ(p.parameters.getRawParameterValue("engine")->load(), 1.0f);
    EXPECT_EQ(p.soundName(), juce::String("Neural Acid"));
    EXPECT_FALSE(p.soundModified.load());
}

TEST(ProcessorParameters, GeneDefaultsAreTheGeneratedCoreAndClampToZero)
{
    KelvatroProcessor p;
    const auto core = kel::sound::makeCore(0, 31);
    for (int i = 0; i < 24; ++i)
    {
        auto* gene = p.parameters.getParameter("g" + juce::String(i));
        EXPECT_EQ(gene->convertFrom0to1(gene->getDefaultValue()), core[static_cast<size_t>(i)]) << i;
    }
    for (int i : { 6, 19, 20 })
        EXPECT_EQ(static_cast<float>(p.defaultState.getChildWithProperty("id", "g" + juce::String(i)).getProperty("value")),
                  0.0f);
}

TEST(ProcessorParameters, WritesClampAndSnapToLegalValues)
{
    struct Case
    {
        const char* id;
        float written;
        float stored;
    };
    const Case cases[] = {
        { "x", 0.537f, 0.54f },        { "g5", 0.537f, 0.537f },      { "tempo", 300.0f, 220.0f },
        { "tempo", 69.0f, 70.0f },     { "tempo", 100.04f, 100.0f },  { "seed", 0.0f, 1.0f },
        { "factory", 120.0f, 95.0f },  { "factory", -7.0f, -1.0f },   { "bendRange", 0.0f, 1.0f },
        { "pattern", 7.6f, 8.0f },     { "sync", 0.3f, 0.0f },        { "chord", 9.0f, 3.0f },
    };
    PlayedProcessor pp;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.id) + " <- " + std::to_string(c.written));
        pp.set(c.id, c.written);
        EXPECT_NEAR(pp.get(c.id), c.stored, 1e-5f);
    }
    EXPECT_EQ(pp.processor->parameters.getParameter("pattern")->getCurrentValueAsText(), juce::String("Mind Coil"));
}

TEST(ProcessorParameters, ChoiceTextsComeFromTheTables)
{
    KelvatroProcessor p;
    auto* pattern = dynamic_cast<juce::AudioParameterChoice*>(p.parameters.getParameter("pattern"));
    ASSERT_NE(pattern, nullptr);
    ASSERT_EQ(pattern->choices.size(), 25);
    EXPECT_EQ(pattern->choices[0], juce::String("Off"));
    for (int i = 1; i <= 24; ++i)
        EXPECT_EQ(pattern->choices[i], juce::String(kel::sound::patterns[static_cast<size_t>(i - 1)].name));
    EXPECT_EQ(pattern->choices[24], juce::String("Event Spiral"));

    auto* chord = dynamic_cast<juce::AudioParameterChoice*>(p.parameters.getParameter("chord"));
    EXPECT_EQ(chord->choices, juce::StringArray({ "Off", "Minor", "Suspended", "Dominant 7" }));
    auto* pitch = dynamic_cast<juce::AudioParameterChoice*>(p.parameters.getParameter("pitchRoute"));
    EXPECT_EQ(pitch->choices,
              juce::StringArray({ "Pitch", "Galaxy X", "Galaxy Y", "Alien", "Tone", "Weirdness", "FX Flood" }));
    auto* mod = dynamic_cast<juce::AudioParameterChoice*>(p.parameters.getParameter("modRoute"));
    EXPECT_EQ(mod->choices, juce::StringArray({ "Galaxy Growth", "Galaxy Orbit", "Alien", "Tone", "Weirdness",
                                                "FX Flood", "Vibrato" }));
}

// Hosts show and type values through the parameter objects: the words and
// units of the window, and text that means nothing leaves the value alone.
TEST(ProcessorParameters, HostTextsAreTheWindowsTexts)
{
    KelvatroProcessor p;
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    const Case cases[] = {
        { "matter", 0.71f, "71 %" },        { "gain", 0.65f, "65 %" },      { "tempo", 145.0f, "145.0 BPM" },
        { "g0", 0.08f, "0.080" },           { "chord", 3.0f, "Dominant 7" }, { "sync", 0.0f, "Off" },
        { "bendRange", 5.0f, "+/- 5 semitones" }, { "factory", 48.0f, "Neural Acid" }, { "seed", 77.0f, "77" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        auto* parameter = p.parameters.getParameter(c.id);
        ASSERT_NE(parameter, nullptr);
        const float normalised = parameter->convertTo0to1(c.value);
        EXPECT_EQ(parameter->getText(normalised, 0), juce::String(c.text));
        EXPECT_EQ(parameter->getText(normalised, 3), juce::String(c.text).substring(0, 3)) << "the host's length";
        EXPECT_NEAR(parameter->getValueForText(c.text), normalised, 1e-6f);
        EXPECT_EQ(parameter->getLabel(), juce::String()) << "the unit is in the text, not added by the host";

        parameter->setValueNotifyingHost(normalised);
        EXPECT_FLOAT_EQ(parameter->getValueForText("no value here"), parameter->getValue());
    }

    for (std::size_t row = 0; row < kel::sound::parameterCount; ++row)
    {
        auto* parameter = p.parameters.getParameter(kel::sound::parameterTable[row].id);
        for (const float normalised : { 0.0f, 0.5f, 1.0f })
            EXPECT_EQ(parameter->getText(normalised, 0),
                      juce::String(kel::sound::valueText(kel::sound::parameterTable[row], parameter->convertFrom0to1(normalised))))
                << kel::sound::parameterTable[row].id;
    }
}

TEST(ProcessorParameters, ControlsReadsEveryFieldFromTheTree)
{
    PlayedProcessor pp;
    pp.set("seed", 4321.0f);
    pp.set("bendRange", 7.0f);
    pp.set("pattern", 3.0f);
    pp.set("sync", 0.0f);
    pp.set("tempo", 133.3f);
    pp.set("g23", 0.123f);
    pp.set("engine", 0.0f);
    const kel::sound::Controls c = pp.processor->controls();
    EXPECT_EQ(c.seed, 4321);
    EXPECT_EQ(c.bendRange, 7);
    EXPECT_EQ(c.pattern, 3);
    EXPECT_FALSE(c.sync);
    EXPECT_NEAR(c.tempo, 133.3f, 1e-4f);
    EXPECT_EQ(c.genes[23], 0.123f);
    EXPECT_EQ(c.engine, 0);
    EXPECT_EQ(c.x, pp.get("x"));
}

TEST(ProcessorParameters, AnyChangeRaisesSoundModifiedAndAFactoryLoadLowersIt)
{
    PlayedProcessor pp;
    EXPECT_FALSE(pp.processor->soundModified.load());
    pp.set("matter", pp.get("matter") < 0.5f ? 0.9f : 0.1f);
    EXPECT_TRUE(pp.processor->soundModified.load());
    pp.processor->loadFactorySound(48, false);
    EXPECT_FALSE(pp.processor->soundModified.load());
}

// A host may push a NaN or infinite normalised value; the parameter objects
// pass it through. It must not reach the engine, where gliding would keep it
// for good.
TEST(ProcessorParameters, NonFiniteHostValuesReadAsDefaultsAndKeepTheSoundAlive)
{
    PlayedProcessor pp;
    const kel::sound::Controls defaults;
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };
    for (const float value : bad)
    {
        for (const char* id : { "x", "matter", "g5", "seed", "tempo" })
            pp.processor->parameters.getParameter(id)->setValueNotifyingHost(value);

        const kel::sound::Controls c = pp.processor->controls();
        for (const float f : { c.x, c.matter, c.genes[5], c.tempo })
            EXPECT_TRUE(std::isfinite(f));
        if (std::isnan(value))
        {
            EXPECT_EQ(c.genes[5], defaults.genes[5]);
        }
        EXPECT_GE(c.seed, 1);

        const auto out = pp.block(2048, events({ { on(60), 0 } }));
        float peak = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                ASSERT_TRUE(std::isfinite(out.getSample(ch, i)));
                peak = std::max(peak, std::abs(out.getSample(ch, i)));
            }
        EXPECT_GT(peak, 0.0f);
    }
}
