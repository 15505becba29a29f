#include "ParameterSettings.h"
#include "PluginProcessor.h"
#include "FactorySounds.h"
#include "SoundSelection.h"

#include <gtest/gtest.h>

using namespace kelrender;

namespace
{

float value(juce::AudioProcessor& p, const char* id)
{
    return realValue(*findParameter(p, id));
}

juce::File temporaryWith(const juce::MemoryBlock& data)
{
    const auto file = juce::File::createTempFile(".bin");
    file.replaceWithData(data.getData(), data.getSize());
    return file;
}

juce::MemoryBlock blobOf(const juce::String& xmlText)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary(*juce::parseXML(xmlText), blob);
    return blob;
}

} // namespace

TEST(RenderSound, SettingsAreClampedAndSnappedLikeAnyParameterWrite)
{
    KelvatroProcessor processor;
    const std::vector<ParameterSetting> settings = {
        { "x", 0.537f }, { "g5", 0.537f }, { "tempo", 300.0f }, { "seed", 0.0f }, { "pattern", 7.6f },
        { "factory", -7.0f }, { "sync", 0.2f },
    };
    ASSERT_TRUE(applySettings(processor, settings).isEmpty());
    EXPECT_FLOAT_EQ(value(processor, "x"), 0.54f);
    EXPECT_FLOAT_EQ(value(processor, "g5"), 0.537f);
    EXPECT_FLOAT_EQ(value(processor, "tempo"), 220.0f);
    EXPECT_FLOAT_EQ(value(processor, "seed"), 1.0f);
    EXPECT_FLOAT_EQ(value(processor, "pattern"), 8.0f);
    EXPECT_FLOAT_EQ(value(processor, "factory"), -1.0f);
    EXPECT_FLOAT_EQ(value(processor, "sync"), 0.0f);
    // The processor reads the same values.
    EXPECT_EQ(processor.controls().pattern, 8);
    EXPECT_FLOAT_EQ(processor.controls().tempo, 220.0f);
}

// "factory" names the sound that plays: setting it loads that factory sound,
// and what is set after it applies on top; -1 only relabels.
TEST(RenderSound, SettingTheFactorySoundLoadsIt)
{
    KelvatroProcessor processor;
    ASSERT_TRUE(applySettings(processor, { { "matter", 0.9f }, { "factory", 12.2f }, { "x", 0.25f } }).isEmpty());
    EXPECT_EQ(processor.soundName(), juce::String(kel::sound::factorySounds[12].name));
    EXPECT_EQ(processor.controls().genes, kel::sound::factorySoundControls(12).genes);
    EXPECT_FLOAT_EQ(value(processor, "matter"), kel::sound::factorySoundControls(12).matter);
    EXPECT_FLOAT_EQ(value(processor, "x"), 0.25f);

    ASSERT_TRUE(applySettings(processor, { { "factory", -1.0f } }).isEmpty());
    EXPECT_EQ(processor.soundName(), juce::String("Captured constellation"));
    EXPECT_EQ(processor.controls().genes, kel::sound::factorySoundControls(12).genes);
}

TEST(RenderSound, AnUnknownIdWritesNothingAndListsTheValidIds)
{
    KelvatroProcessor processor;
    const float before = value(processor, "x");
    const auto error = applySettings(processor, { { "x", 0.1f }, { "bogus", 1.0f } });
    EXPECT_TRUE(error.contains("unknown parameter id \"bogus\"")) << error;
    EXPECT_TRUE(error.contains("valid ids: x, y, matter")) << error;
    EXPECT_TRUE(error.contains("g23")) << error;
    EXPECT_TRUE(error.endsWith("timbreDepth)")) << error;
    EXPECT_EQ(value(processor, "x"), before);
}

TEST(RenderSound, FactorySoundsLoadByIndexAndName)
{
    KelvatroProcessor processor;
    EXPECT_EQ(value(processor, "factory"), 48.0f) << "the start-up sound";

    RenderOptions byName;
    byName.source = SoundSource::factoryName;
    byName.factoryIndex = 83;
    ASSERT_TRUE(loadSound(processor, byName).isEmpty());
    EXPECT_EQ(value(processor, "factory"), 83.0f);
    EXPECT_EQ(value(processor, "pattern"), 12.0f);
    EXPECT_EQ(processor.soundName(), "Psy Circuit");
}

TEST(RenderSound, HostStatesAreTakenOrReportedAsRejected)
{
    KelvatroProcessor source;
    source.loadFactorySound(66, false);
    findParameter(source, "gain")->setValueNotifyingHost(0.2f);
    juce::MemoryBlock saved;
    source.getStateInformation(saved);

    struct Case
    {
        const char* name;
        juce::MemoryBlock blob;
        const char* error; // nullptr: accepted
    };
    const Case cases[] = {
        { "another sound", saved, nullptr },
        { "wrong root type", blobOf("<OTHER><PARAM id=\"x\" value=\"0.1\"/></OTHER>"), "rejected" },
        { "value not finite", blobOf("<KELVATRO_V1><PARAM id=\"x\" value=\"1e39\"/></KELVATRO_V1>"), "rejected" },
        { "plain text", juce::MemoryBlock("hello", 5), "not a saved host state" },
    };
    for (const auto& c : cases)
    {
        KelvatroProcessor processor;
        const auto before = parameterValues(processor);
        const auto file = temporaryWith(c.blob);
        const auto error = loadState(processor, file);
        file.deleteFile();
        if (c.error == nullptr)
        {
            EXPECT_TRUE(error.isEmpty()) << c.name << ": " << error;
            EXPECT_EQ(parameterValues(processor), parameterValues(source)) << c.name;
        }
        else
        {
            EXPECT_TRUE(error.contains(c.error)) << c.name << ": " << error;
            EXPECT_TRUE(error.startsWith(file.getFullPathName())) << error;
            EXPECT_EQ(parameterValues(processor), before) << c.name << ": a rejected state changes nothing";
        }
    }
}

TEST(RenderSound, AStateEqualToTheCurrentSoundIsNotMistakenForARejection)
{
    KelvatroProcessor processor;
    juce::MemoryBlock same;
    processor.getStateInformation(same);
    const auto before = parameterValues(processor);
    const auto file = temporaryWith(same);
    EXPECT_TRUE(loadState(processor, file).isEmpty());
    file.deleteFile();
    EXPECT_EQ(parameterValues(processor), before);
}

TEST(RenderSound, SoundFilesLoadOrNameTheirFault)
{
    const auto dir = juce::File::getSpecialLocation(juce::File::tempDirectory)
                         .getChildFile("kelvatro-render-sounds-" + juce::Uuid().toString());
    dir.createDirectory();

    KelvatroProcessor saver;
    saver.loadFactorySound(12, false);
    const auto good = dir.getChildFile("good.kelvatro");
    ASSERT_TRUE(saver.saveSoundFile(good));
    const auto legacy = dir.getChildFile("legacy.kelvatro");
    legacy.replaceWithText("<?xml version=\"1.0\"?>\n<KELVATRO_V1><PARAM id=\"matter\" value=\"0.7\"/></KELVATRO_V1>\n");
    const auto broken = dir.getChildFile("broken.kelvatro");
    broken.replaceWithText("<KELVATRO_V1><PARAM");

    auto load = [](KelvatroProcessor& p, const juce::File& f) {
        RenderOptions o;
        o.source = SoundSource::soundFile;
        o.soundArgument = f.getFullPathName();
        return loadSound(p, o);
    };

    KelvatroProcessor processor;
    EXPECT_TRUE(load(processor, good).isEmpty());
    EXPECT_EQ(value(processor, "factory"), 12.0f);
    EXPECT_EQ(processor.soundName(), "good") << "a sound file is known by its name, as in the window";

    EXPECT_TRUE(load(processor, legacy).isEmpty());
    EXPECT_EQ(value(processor, "engine"), 0.0f) << "a sound without an engine entry plays on the legacy engine";
    EXPECT_FLOAT_EQ(value(processor, "matter"), 0.7f);

    const auto before = parameterValues(processor);
    for (const auto& bad : { broken, dir.getChildFile("missing.kelvatro"), dir })
    {
        const auto error = load(processor, bad);
        EXPECT_TRUE(error.startsWith(bad.getFullPathName())) << error;
        EXPECT_EQ(parameterValues(processor), before);
    }
    dir.deleteRecursively();
}

TEST(RenderSound, ChoicesAreNamedAndOutOfRangeValuesAreReportedOrRefused)
{
    struct Case
    {
        std::vector<ParameterSetting> settings;
        bool strict;
        const char* error;    // part of the refusal, or nullptr
        const char* adjusted; // the line about a clamped value, or nullptr
        const char* id;       // the parameter read back, with its value
        float value;
    };
    const Case cases[] = {
        { { { "chord", 0.0f, " dominant 7" } }, false, nullptr, nullptr, "chord", 3.0f },
        { { { "chord", 2.0f } }, false, nullptr, nullptr, "chord", 2.0f },
        { { { "sync", 0.0f, "ON" } }, false, nullptr, nullptr, "sync", 1.0f },
        { { { "halo", 1.5f } }, false, nullptr, "--set halo=1.5: out of range (0 to 1, step 0.01), 1 is used", "halo",
          1.0f },
        { { { "halo", 1.5f } }, true, "--set halo=1.5: out of range (0 to 1, step 0.01)", nullptr, "halo", -1.0f },
        { { { "chord", 0.0f, "Major" } }, false,
          "--set chord=Major: \"Major\" is neither a number nor one of the choices (0 Off, 1 Minor", nullptr, "chord",
          -1.0f },
        { { { "gain", 0.0f, "loud" } }, false, "--set gain=loud: \"loud\" is not a number", nullptr, "gain", -1.0f },
        // A refusal writes nothing, not even the settings before it.
        { { { "x", 0.2f }, { "gain", 0.0f, "nan" } }, false, "\"nan\" is not a number", nullptr, "x", -1.0f },
    };
    for (const auto& c : cases)
    {
        KelvatroProcessor processor;
        const auto before = parameterValues(processor);
        juce::StringArray adjusted;
        const auto error = applySettings(processor, c.settings, c.strict, &adjusted);
        const auto what = c.settings.front().id + (c.strict ? " (strict)" : "");
        if (c.error != nullptr)
        {
            EXPECT_TRUE(error.contains(c.error)) << what << ": " << error;
            EXPECT_EQ(parameterValues(processor), before) << what;
            continue;
        }
        EXPECT_TRUE(error.isEmpty()) << what << ": " << error;
        EXPECT_EQ(adjusted.joinIntoString("|"), juce::String(c.adjusted != nullptr ? c.adjusted : "")) << what;
        EXPECT_EQ(value(processor, c.id), c.value) << what;
    }
}

TEST(RenderSound, StatesTheProcessorWouldNotReadSafelyAreRefusedBeforeItSeesThem)
{
    // The framework's binary wrapper around text its XML reader spins on, or
    // recurses through until the stack ends.
    auto wrapped = [](const std::string& text) {
        juce::MemoryOutputStream out;
        out.writeInt(0x21324356);
        out.writeInt((int) text.size() + 1);
        out.write(text.data(), text.size());
        out.writeByte(0);
        return out.getMemoryBlock();
    };
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "instruction inside an element", wrapped("<KELVATRO_V1><?p?>text<PARAM id=\"x\" value=\"0\"/></KELVATRO_V1>") },
        { "deep nesting", wrapped("<KELVATRO_V1>" + deep) },
        { "length beyond the blob", [&] {
              auto b = wrapped("<KELVATRO_V1/>");
              static_cast<juce::uint32*>(b.getData())[1] = 0x7fffffff;
              return b;
          }() },
    };
    for (const auto& [name, blob] : cases)
    {
        KelvatroProcessor processor;
        const auto before = parameterValues(processor);
        const auto file = temporaryWith(blob);
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto error = loadState(processor, file);
        file.deleteFile();
        EXPECT_TRUE(error.contains("not a saved host state")) << name << ": " << error;
        EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - started, 5000.0) << name;
        EXPECT_EQ(parameterValues(processor), before) << name;
    }
}
