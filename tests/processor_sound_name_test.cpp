// What a sound is known by and whether it is edited: the user's file name after
// a save or a load, the "edited" mark compared value by value with the sound as
// last loaded or saved, both carried through the host's state.

#include "PluginProcessor.h"
#include "FactorySounds.h"
#include "processor_fixture.h"

#include <gtest/gtest.h>

namespace
{

juce::MemoryBlock stateOf(KelvatroProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation(blob);
    return blob;
}

void restore(KelvatroProcessor& p, const juce::MemoryBlock& blob)
{
    p.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
}

struct SoundName : testing::Test
{
    void SetUp() override { ASSERT_TRUE(dir.getFile().createDirectory()); }
    void TearDown() override { dir.getFile().deleteRecursively(); }

    juce::File file(const juce::String& name) const { return dir.getFile().getChildFile(name); }
    juce::String programName() { return p.getProgramName(p.getCurrentProgram()); }

    PlayedProcessor played;
    KelvatroProcessor& p = *played.processor;
    juce::TemporaryFile dir;
};

TEST_F(SoundName, SavingAndLoadingNameTheSoundAfterItsFile)
{
    p.loadFactorySound(12, true);
    played.set("matter", 0.21f);
    ASSERT_TRUE(p.saveSoundFile(file("Crystal Acid Dream.kelvatro")));
    EXPECT_EQ(p.soundName(), "Crystal Acid Dream");
    EXPECT_EQ(programName(), "Crystal Acid Dream");
    EXPECT_EQ(p.getProgramName(13), juce::String(kel::sound::factorySounds[13].name)) << "other programs keep theirs";
    EXPECT_FALSE(p.soundModified.load());

    // The file holds the values alone: older versions read it as before.
    const auto xml = juce::parseXML(file("Crystal Acid Dream.kelvatro"));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getNumAttributes(), 0);
    EXPECT_EQ(xml->getChildByName("LOADED"), nullptr);

    // A factory sound or a capture is no longer the file.
    p.loadFactorySound(20, true);
    EXPECT_EQ(p.soundName(), juce::String(kel::sound::factorySounds[20].name));
    ASSERT_TRUE(p.loadSoundFile(file("Crystal Acid Dream.kelvatro")));
    EXPECT_EQ(p.soundName(), "Crystal Acid Dream");
    EXPECT_FALSE(p.soundModified.load());
    ASSERT_TRUE(p.captureSound());
    EXPECT_EQ(p.soundName(), "Captured constellation");
}

TEST_F(SoundName, EditedMarkComparesEveryValueWithTheSoundAsLoaded)
{
    p.loadFactorySound(12, true);
    const float matter = played.get("matter");
    played.set("matter", matter < 0.5f ? 0.9f : 0.1f);
    EXPECT_TRUE(p.soundModified.load());
    played.set("matter", matter);
    EXPECT_FALSE(p.soundModified.load()) << "moved back to where it was";

    played.set("gain", 0.3f);
    EXPECT_TRUE(p.soundModified.load());
    ASSERT_TRUE(p.saveSoundFile(file("Mine.kelvatro")));
    played.set("seed", 77.0f);
    EXPECT_TRUE(p.soundModified.load());
    EXPECT_EQ(p.soundName(), "Mine") << "an edited sound keeps its name";
}

// A reopened session (a host's restore, the standalone program's restart)
// shows the name and the mark as they were, and the mark still compares with
// the sound as it was loaded, not as it was restored.
TEST_F(SoundName, HostStateCarriesTheNameAndTheLoadedSound)
{
    p.loadFactorySound(12, true);
    ASSERT_TRUE(p.saveSoundFile(file("Night Drive.kelvatro")));
    const float saved = played.get("matter");

    struct Case
    {
        const char* what;
        bool edit;
    };
    for (const Case c : { Case { "as saved", false }, Case { "edited", true } })
    {
        SCOPED_TRACE(c.what);
        played.set("matter", c.edit ? 0.05f : saved);
        PlayedProcessor reopened;
        restore(*reopened.processor, stateOf(p));
        EXPECT_EQ(reopened.processor->soundName(), "Night Drive");
        EXPECT_EQ(reopened.processor->soundModified.load(), c.edit);
        EXPECT_EQ(reopened.get("matter"), played.get("matter"));

        reopened.set("matter", saved);
        EXPECT_FALSE(reopened.processor->soundModified.load());
    }

    // A state of an earlier version (no name, no loaded values) reads as a
    // factory sound as loaded.
    auto older = p.parameters.copyState();
    const auto text = older.createXml()->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader());
    juce::MemoryBlock blob;
    p.copyXmlToBinary(*juce::parseXML(text), blob);
    PlayedProcessor reopened;
    restore(*reopened.processor, blob);
    EXPECT_EQ(reopened.processor->soundName(), juce::String(kel::sound::factorySounds[12].name));
    EXPECT_FALSE(reopened.processor->soundModified.load());
}

} // namespace
