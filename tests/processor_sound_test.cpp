#include "processor_fixture.h"
#include "processor_host_events.h"

#include "Genome.h"
#include "ParameterTable.h"
#include "FactorySounds.h"
#include "SoundSeeds.h"
#include "StoredSoundText.h"
#include "Wheels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace
{

constexpr int limit = kelsound::maxStoredBytes;      // sound files
constexpr int stateLimit = kelsound::maxStateBytes; // host states

// Everything a rejected sound must leave alone: all values and the flags.
struct Snapshot
{
    std::vector<float> values;
    bool modified = false;
    bool snap = false;
    bool wheelReset = false;
    float pitch = 0.0f;
    float mod = 0.0f;
};

Snapshot snapshot(KelvatroProcessor& p)
{
    Snapshot s;
    for (auto* parameter : p.getParameters())
        s.values.push_back(p.parameters.getRawParameterValue(
            dynamic_cast<juce::RangedAudioParameter*>(parameter)->getParameterID())->load());
    s.modified = p.soundModified.load();
    s.snap = p.snapRequest.load();
    s.wheelReset = p.wheelResetRequest.load();
    s.pitch = p.pitchShown.load();
    s.mod = p.modShown.load();
    return s;
}

void expectSame(const Snapshot& before, const Snapshot& after)
{
    EXPECT_EQ(before.values, after.values);
    EXPECT_EQ(before.modified, after.modified);
    EXPECT_EQ(before.snap, after.snap);
    EXPECT_EQ(before.wheelReset, after.wheelReset);
    EXPECT_EQ(before.pitch, after.pitch);
    EXPECT_EQ(before.mod, after.mod);
}

using Entries = std::vector<std::pair<juce::String, juce::var>>;

juce::ValueTree stored(const Entries& entries, const char* type = "KELVATRO_V1")
{
    juce::ValueTree tree(type);
    for (const auto& [id, value] : entries)
    {
        juce::ValueTree entry("PARAM");
        entry.setProperty("id", id, nullptr);
        if (!value.isVoid())
            entry.setProperty("value", value, nullptr);
        tree.appendChild(entry, nullptr);
    }
    return tree;
}

// The framework's binary XML wrapper around raw text bytes, with their own
// length unless another is given.
juce::MemoryBlock blobOfBytes(const std::string& bytes, int declaredLength = -1)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out(blob, false);
    out.writeInt(0x21324356);
    out.writeInt(declaredLength >= 0 ? declaredLength : static_cast<int>(bytes.size()));
    out.write(bytes.data(), bytes.size());
    out.writeByte(0);
    out.flush();
    return blob;
}

juce::MemoryBlock blobOf(const juce::String& xmlText, int declaredLength = -1)
{
    return blobOfBytes(xmlText.toStdString(), declaredLength);
}

float defaultOf(KelvatroProcessor& p, const juce::String& id)
{
    auto* parameter = p.parameters.getParameter(id);
    return parameter->convertFrom0to1(parameter->getDefaultValue());
}

void writeBytes(const juce::File& f, const std::string& bytes)
{
    ASSERT_TRUE(f.replaceWithData(bytes.data(), bytes.size()));
}

// A closing tag of the stored text broken by bytes that are not UTF-8.
std::string malformedUtf8(const juce::String& text)
{
    auto bytes = text.toStdString();
    bytes.insert(bytes.find("</KELVATRO_V1>") + 2, std::string(40, '\xE5'));
    return bytes;
}

void writeText(const juce::File& f, const juce::String& text)
{
    ASSERT_TRUE(f.replaceWithData(text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

std::string nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

// A processor whose sound has been edited away from its start-up state, with
// the modified flag up and no requests pending.
class SoundTest : public ::testing::Test
{
protected:
    SoundTest()
    {
        played.set("gain", 0.2f);
        played.set("seed", 1234.0f);
        played.set("x", 0.3f);
        played.set("matter", 0.8f);
        played.set("g5", 0.123f);
        played.set("chord", 2.0f);
        played.set("tempo", 100.0f);
        p.snapRequest.store(false);
        p.wheelResetRequest.store(false);
    }

    float get(const juce::String& id) const { return played.get(id); }
    void set(const juce::String& id, float value) { played.set(id, value); }

    // The current state wrapped as the host receives it.
    juce::MemoryBlock hostState()
    {
        juce::MemoryBlock blob;
        p.getStateInformation(blob);
        return blob;
    }

    juce::File file(const juce::String& name) const { return dir.getFile().getChildFile(name); }

    // The current state as single-line XML text, with one entry's value replaced.
    juce::String stateTextWith(const juce::String& id, const juce::var& value)
    {
        auto state = p.parameters.copyState();
        state.getChildWithProperty("id", id).setProperty("value", value, nullptr);
        return state.createXml()->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }

    PlayedProcessor played;
    KelvatroProcessor& p = *played.processor;
    juce::TemporaryFile dir;

    void SetUp() override { ASSERT_TRUE(dir.getFile().createDirectory()); }
    void TearDown() override { dir.getFile().deleteRecursively(); }
};

// ---------------------------------------------------------------------------
// restoreSound

struct RejectedSound
{
    const char* name;
    juce::ValueTree sound;
};

TEST_F(SoundTest, RestoreRejectsWrongTypeAndNonFiniteValuesChangingNothing)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<RejectedSound> cases = {
        { "other root type", stored({ { "engine", 1 }, { "x", 0.1 } }, "KELVATRO_V2") },
        { "infinity as text", stored({ { "engine", 1 }, { "x", "inf" } }) },
        { "negative infinity as text", stored({ { "engine", 1 }, { "tempo", "-inf" } }) },
        { "NaN as text", stored({ { "engine", 1 }, { "seed", "nan" } }) },
        { "1e39 as text", stored({ { "engine", 1 }, { "gain", "1e39" } }) },
        { "-1e39 as number", stored({ { "engine", 1 }, { "g3", -1e39 } }) },
        { "infinity as number", stored({ { "x", inf } }) },
        { "NaN as number", stored({ { "engine", nan } }) },
        { "bad value after good ones", stored({ { "x", 0.1 }, { "engine", 1 }, { "gain", 0.9 }, { "vibrato", "nan" } }) },
        { "duplicate turning non-finite", stored({ { "engine", 1 }, { "x", 0.2 }, { "x", "inf" } }) },
    };

    set("vibrato", 0.4f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto before = snapshot(p);
        EXPECT_FALSE(p.restoreSound(c.sound, true));
        EXPECT_FALSE(p.restoreSound(c.sound, false));
        expectSame(before, snapshot(p));
    }
}

TEST_F(SoundTest, MissingEntriesTakeDefaultsNotCurrentValues)
{
    ASSERT_TRUE(p.restoreSound(stored({ { "engine", 1 }, { "x", 0.3 } }), false));

    EXPECT_FLOAT_EQ(get("x"), 0.3f);
    EXPECT_FLOAT_EQ(get("gain"), 0.65f);
    EXPECT_EQ(get("seed"), 1.0f);
    EXPECT_EQ(get("tempo"), 145.0f);
    EXPECT_EQ(get("chord"), 0.0f);
    EXPECT_EQ(get("factory"), 0.0f);
    EXPECT_EQ(get("g5"), defaultOf(p, "g5"));
    EXPECT_EQ(p.soundName(), juce::String(kel::sound::factorySounds[0].name));
}

TEST_F(SoundTest, SoundWithoutEntriesIsLegacyWithDefaults)
{
    ASSERT_TRUE(p.restoreSound(stored({}), true));

    EXPECT_EQ(get("engine"), 0.0f);
    EXPECT_EQ(get("factory"), -1.0f);
    EXPECT_EQ(p.soundName(), "Legacy constellation");
    for (auto* parameter : p.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*>(parameter)->getParameterID();
        if (id != "engine" && id != "factory")
        {
            EXPECT_EQ(get(id), defaultOf(p, id)) << id;
        }
    }
}

TEST_F(SoundTest, SoundWithoutEngineEntryPlaysLegacyWhateverFactoryItNames)
{
    ASSERT_TRUE(p.restoreSound(stored({ { "factory", 12 }, { "x", 0.7 }, { "seed", 99 } }), false));

    EXPECT_EQ(get("engine"), 0.0f);
    EXPECT_EQ(get("factory"), -1.0f);
    EXPECT_FLOAT_EQ(get("x"), 0.7f);
    EXPECT_EQ(get("seed"), 99.0f);
    EXPECT_EQ(p.soundName(), "Legacy constellation");
}

// A host may leave a switch at any normalised value: 0.84 reads as on, yet
// the parameter holds 0.84 until something writes it. After a restore every
// parameter holds exactly the stored value, whatever it held before.
TEST_F(SoundTest, RestoreLeavesEveryParameterHoldingExactlyTheStoredValue)
{
    struct Case
    {
        const char* id;
        float stored;
        float heldBefore; // normalised, as a host left it
    };
    const Case cases[] = {
        { "sync", 1.0f, 0.84f }, { "sync", 0.0f, 0.3f }, { "engine", 1.0f, 0.84f }, { "chord", 3.0f, 0.9f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.id) + " = " + std::to_string(c.stored));
        set(c.id, c.stored);
        const auto blob = hostState();
        auto* parameter = p.parameters.getParameter(c.id);
        parameter->setValueNotifyingHost(c.heldBefore);
        p.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
        EXPECT_EQ(parameter->getValue(), parameter->convertTo0to1(c.stored));
        EXPECT_EQ(get(c.id), c.stored);
    }
}

// The VST3 client may deliver reports older than the restore after it: the
// restored values go out to the host again at the next block. A blob that
// restores nothing asks for nothing.
TEST_F(SoundTest, HostRestoreReportsTheRestoredValuesAgainAtTheNextBlock)
{
    const auto blob = hostState();
    const auto garbage = blobOf("<NOT_KELVATRO/>");

    p.announceRequest = false;
    p.setStateInformation(garbage.getData(), static_cast<int>(garbage.getSize()));
    EXPECT_FALSE(p.announceRequest.load());
    p.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    EXPECT_TRUE(p.announceRequest.load());
}

struct Snapped
{
    const char* id;
    juce::var stored;
    float expected;
};

TEST_F(SoundTest, StoredValuesAreClampedAndSnappedToLegalValues)
{
    const std::vector<Snapped> cases = {
        { "seed", 70000, 65535.0f },  { "seed", 0, 1.0f },         { "pattern", 3.4, 3.0f },
        { "x", 0.537, 0.54f },        { "tempo", 300, 220.0f },    { "tempo", 100.04, 100.0f },
        { "factory", 120, 95.0f },    { "factory", -7, -1.0f },    { "sync", 0.49, 0.0f },
        { "sync", 0.5, 1.0f },        { "bendRange", 0, 1.0f },    { "x", "0.25", 0.25f },
        { "x", "abc", 0.0f },         { "seed", "abc", 1.0f },     { "x", juce::var(), 0.0f },
        { "engine", 7, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.id) + " = " + c.stored.toString().toStdString());
        ASSERT_TRUE(p.restoreSound(stored({ { "engine", 1 }, { c.id, c.stored } }), false));
        EXPECT_FLOAT_EQ(get(c.id), c.expected);
    }

    // Continuous genes keep the stored value exactly.
    ASSERT_TRUE(p.restoreSound(stored({ { "engine", 1 }, { "g5", 0.537f } }), false));
    EXPECT_EQ(get("g5"), 0.537f);
}

TEST_F(SoundTest, UnknownIdsAreIgnoredAndDuplicatesTakeTheLastEntry)
{
    auto sound = stored({ { "bogus", "nan" }, { "X", 0.9 }, { "engine", 1 }, { "x", 0.1 }, { "x", 0.8 },
                          { "", 5 }, { "g24", 0.5 } });
    // The element type of an entry does not matter, only its id.
    juce::ValueTree other("SOMETHING");
    other.setProperty("id", "halo", nullptr).setProperty("value", 0.9, nullptr);
    sound.appendChild(other, nullptr);

    ASSERT_TRUE(p.restoreSound(sound, false));

    EXPECT_FLOAT_EQ(get("x"), 0.8f);
    EXPECT_FLOAT_EQ(get("halo"), 0.9f);
    const auto state = p.parameters.copyState();
    EXPECT_EQ(state.getNumChildren(), static_cast<int>(kel::sound::parameterCount));
    EXPECT_FALSE(state.getChildWithProperty("id", "bogus").isValid());
    EXPECT_FALSE(state.getChildWithProperty("id", "g24").isValid());
}

TEST_F(SoundTest, RestoreLowersModifiedAndSnapsUnlessNotesSoundForTheHost)
{
    const auto sound = stored({ { "engine", 1 }, { "x", 0.9 } });

    ASSERT_TRUE(p.soundModified.load());
    ASSERT_TRUE(p.restoreSound(sound, true));
    EXPECT_TRUE(p.snapRequest.load()) << "no voice sounds: the new sound is taken at once";
    EXPECT_FALSE(p.soundModified.load());

    played.block(64, events({ { on(60), 0 } }));
    ASSERT_EQ(p.voicesShown.load(), 1);
    ASSERT_FALSE(p.snapRequest.load()) << "the block consumed the request";

    set("x", 0.2f);
    ASSERT_TRUE(p.restoreSound(sound, true));
    EXPECT_FALSE(p.snapRequest.load()) << "a held note lets the new sound glide in";
    EXPECT_FLOAT_EQ(get("x"), 0.9f);

    ASSERT_TRUE(p.restoreSound(sound, false));
    EXPECT_TRUE(p.snapRequest.load()) << "a host restore always snaps";
}

// ---------------------------------------------------------------------------
// Host state

TEST_F(SoundTest, HostStateRoundTripReproducesAllValuesOnAFreshInstance)
{
    // Every parameter moved to a legal value away from its default; the
    // factory index first, since writing it loads that factory sound.
    auto params = p.getParameters();
    params.move(kel::sound::parameterIndex("factory"), 0);
    int i = 0;
    for (auto* parameter : params)
    {
        const float target = std::fmod(parameter->getDefaultValue() + 0.37f + 0.011f * static_cast<float>(i++), 1.0f);
        parameter->setValueNotifyingHost(target);
    }
    const auto before = snapshot(p);
    const auto blob = hostState();
    const auto untouched = snapshot(*PlayedProcessor().processor);

    PlayedProcessor fresh;
    fresh.processor->snapRequest.store(false);
    fresh.processor->setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));

    const auto after = snapshot(*fresh.processor);
    EXPECT_EQ(after.values, before.values);
    EXPECT_TRUE(after.snap);
    EXPECT_TRUE(after.modified) << "the session kept an edited sound";
    int moved = 0;
    for (size_t k = 0; k < after.values.size(); ++k)
        moved += after.values[k] != untouched.values[k];
    EXPECT_GE(moved, 50) << "the round trip must carry values that differ from a fresh instance";
}

TEST_F(SoundTest, HostStateIsSingleLineXmlInTheBinaryWrapper)
{
    const auto blob = hostState();
    const auto* bytes = static_cast<const char*>(blob.getData());
    ASSERT_GT(blob.getSize(), 9u);
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes), 0x21324356u);
    const auto length = juce::ByteOrder::littleEndianInt(bytes + 4);
    EXPECT_EQ(blob.getSize(), length + 9u);
    EXPECT_EQ(bytes[blob.getSize() - 1], 0);
    const auto text = juce::String::fromUTF8(bytes + 8, static_cast<int>(length));
    EXPECT_FALSE(text.containsChar('\n'));
    const auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("KELVATRO_V1"));
    int entries = 0;
    for (auto* entry : xml->getChildWithTagNameIterator("PARAM"))
        entries += entry != nullptr;
    EXPECT_EQ(entries, static_cast<int>(kel::sound::parameterCount));
}

TEST_F(SoundTest, StateAtTheSizeLimitIsRestoredOneByteMoreIsIgnored)
{
    auto xml = p.parameters.copyState().createXml()->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader());
    set("x", 0.9f);
    set("seed", 4321.0f);

    // 8 bytes of header, the text and its terminating zero.
    const auto padded = [&](int total) { return blobOf(xml + juce::String::repeatedString(" ", total - 9 - xml.length())); };

    auto over = padded(stateLimit + 1);
    ASSERT_EQ(over.getSize(), static_cast<size_t>(stateLimit + 1));
    const auto before = snapshot(p);
    p.setStateInformation(over.getData(), static_cast<int>(over.getSize()));
    expectSame(before, snapshot(p));

    auto exact = padded(stateLimit);
    ASSERT_EQ(exact.getSize(), static_cast<size_t>(stateLimit));
    p.setStateInformation(exact.getData(), static_cast<int>(exact.getSize()));
    EXPECT_FLOAT_EQ(get("x"), 0.3f);
    EXPECT_EQ(get("seed"), 1234.0f);
    EXPECT_TRUE(p.snapRequest.load());
}

TEST_F(SoundTest, UnusableStateBlobsAreIgnored)
{
    const auto good = hostState();
    const auto goodText = stateTextWith("x", 0.3f);
    const auto truncated = [&](size_t size) { return juce::MemoryBlock(good.getData(), size); };

    juce::MemoryBlock garbage(4096);
    juce::Random random(7);
    for (size_t k = 0; k < garbage.getSize(); ++k)
        garbage[k] = static_cast<char>(random.nextInt(256));

    juce::MemoryBlock wrongMagic(good);
    wrongMagic[0] = 'X';

    auto manyEntries = juce::String("<KELVATRO_V1>");
    for (int k = 0; k < kelsound::maxStoredElements; ++k)
        manyEntries << "<PARAM id=\"x\" value=\"0.1\"/>";
    manyEntries << "</KELVATRO_V1>";

    const std::vector<std::pair<const char*, juce::MemoryBlock>> cases = {
        { "one byte", truncated(1) },
        { "header only", truncated(8) },
        { "cut after the root tag", truncated(30) },
        { "cut in half", truncated(good.getSize() / 2) },
        { "cut inside the closing tag", truncated(good.getSize() - 6) },
        { "random bytes", garbage },
        { "wrong magic number", wrongMagic },
        { "length beyond the blob", blobOf(goodText, static_cast<int>(goodText.getNumBytesAsUTF8()) + 2) },
        { "not XML", blobOf("KELVATRO_V1 x=0.1") },
        { "empty text", blobOf("") },
        { "malformed UTF-8", blobOfBytes(malformedUtf8(goodText)) },
        { "other root type", blobOf(goodText.replace("KELVATRO_V1", "KELVATRO_V2")) },
        { "non-finite value", blobOf(stateTextWith("x", "nan")) },
        { "value beyond float range", blobOf(stateTextWith("tempo", "1e39")) },
        { "document type declaration", blobOf("<!DOCTYPE KELVATRO_V1 [<!ENTITY v \"0.9\">]>" + stateTextWith("x", "&v;")) },
        { "processing instruction inside the sound", blobOf(goodText.replace("<PARAM id=\"y\"", "<?pi?>text<PARAM id=\"y\"")) },
        { "unfinished character reference", blobOf(goodText.replace("</KELVATRO_V1>", "&#x")) },
        { "character reference beyond Unicode", blobOf(stateTextWith("x", "0.5").replace("\"x\"", "\"&#x7FFFFFFF;\"")) },
        { "deeply nested", blobOf("<KELVATRO_V1>" + juce::String(nested(100000)) + "</KELVATRO_V1>") },
        { "more elements than a sound can have", blobOf(manyEntries) },
    };

    for (const auto& [name, blob] : cases)
    {
        SCOPED_TRACE(name);
        const auto before = snapshot(p);
        p.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
        expectSame(before, snapshot(p));
    }

    const auto before = snapshot(p);
    p.setStateInformation(nullptr, 0);
    p.setStateInformation(good.getData(), 0);
    p.setStateInformation(good.getData(), -5);
    expectSame(before, snapshot(p));

    // The cases above are refused for what they are, not for the sound they carry.
    p.setStateInformation(good.getData(), static_cast<int>(good.getSize()));
    EXPECT_TRUE(p.snapRequest.load());
}

// ---------------------------------------------------------------------------
// Sound files

TEST_F(SoundTest, SavedFileIsUtf8XmlWithOneEntryPerSoundParameter)
{
    const auto f = file("Discovery.kelvatro");
    ASSERT_TRUE(p.saveSoundFile(f));

    const auto text = f.loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    const auto xml = juce::parseXML(text);
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("KELVATRO_V1"));
    EXPECT_EQ(xml->getNumAttributes(), 0);
    // Every parameter but the instrument's settings (the MPE switch and the
    // routing of pressure and timbre).
    EXPECT_EQ(xml->getNumChildElements(), static_cast<int>(kel::sound::parameterCount - std::size(kel::sound::instrumentSettings)));
    for (const char* id : kel::sound::instrumentSettings)
        EXPECT_EQ(xml->getChildByAttribute("id", id), nullptr) << id;
    for (auto* entry : xml->getChildIterator())
    {
        EXPECT_TRUE(entry->hasTagName("PARAM"));
        EXPECT_EQ(entry->getNumAttributes(), 2);
    }
    EXPECT_EQ(xml->getChildByAttribute("id", "tempo")->getStringAttribute("value"), "100.0");
}

TEST_F(SoundTest, EditedFactorySoundReloadsUnderItsFileNameWithoutModifiedMark)
{
    p.loadFactorySound(12, true);
    set("matter", 0.11f);
    set("gain", 0.4f);
    ASSERT_TRUE(p.soundModified.load());
    const auto f = file("edited.kelvatro");
    ASSERT_TRUE(p.saveSoundFile(f));
    const auto saved = snapshot(p);

    p.loadFactorySound(70, true);
    set("gain", 0.9f);
    ASSERT_TRUE(p.loadSoundFile(f));

    EXPECT_EQ(p.soundName(), "edited");
    EXPECT_FALSE(p.soundModified.load());
    EXPECT_EQ(snapshot(p).values, saved.values);
}

// MPE and the routing of pressure and timbre follow the player's controller:
// loading a sound, factory or stored, whatever a file holds (files of a
// version that saved the switch do), leaves them as they are, and moving them
// does not make the sound one edited.
TEST_F(SoundTest, LoadingASoundKeepsTheInstrumentSettings)
{
    struct Setting
    {
        const char* id;
        float played;   // what the player set
        float inAFile;  // what a hand-made file says
    };
    const Setting settings[] = {
        { "mpe", 1.0f, 0.0f },           { "mpe", 0.0f, 1.0f },
        { "pressureRoute", 2.0f, 0.0f }, { "pressureDepth", 0.3f, 0.9f },
        { "timbreRoute", 0.0f, 2.0f },   { "timbreDepth", 0.0f, 0.5f },
    };
    for (const Setting& s : settings)
    {
        SCOPED_TRACE(std::string(s.id) + " " + std::to_string(s.played));
        set(s.id, s.played);
        const auto plain = file("plain.kelvatro");
        ASSERT_TRUE(p.saveSoundFile(plain));
        EXPECT_FALSE(p.soundModified.load());
        const auto carrying = file("carrying.kelvatro");
        carrying.replaceWithText(stored({ { "engine", 1.0f }, { "matter", 0.3f }, { s.id, s.inAFile } }).toXmlString());

        for (const auto& f : { plain, carrying })
        {
            ASSERT_TRUE(p.loadSoundFile(f)) << f.getFileName();
            EXPECT_NEAR(get(s.id), s.played, 1e-6f) << f.getFileName();
        }
        EXPECT_NEAR(get("matter"), 0.3f, 1e-6f);
        p.loadFactorySound(12, false);
        EXPECT_NEAR(get(s.id), s.played, 1e-6f) << "factory sound";

        set(s.id, s.inAFile);
        EXPECT_FALSE(p.soundModified.load()) << "moving an instrument setting";
    }
}

TEST_F(SoundTest, FileAtTheSizeLimitIsReadOneByteMoreIsRefused)
{
    const auto source = file("source.kelvatro");
    ASSERT_TRUE(p.saveSoundFile(source));
    const auto text = source.loadFileAsString();
    set("x", 0.9f);

    const auto padded = [&](const char* name, int size) {
        const auto f = file(name);
        writeText(f, text + juce::String::repeatedString("\n", size - static_cast<int>(text.getNumBytesAsUTF8())));
        EXPECT_EQ(f.getSize(), size);
        return f;
    };

    const auto before = snapshot(p);
    EXPECT_FALSE(p.loadSoundFile(padded("over.kelvatro", limit + 1)));
    expectSame(before, snapshot(p));

    EXPECT_TRUE(p.loadSoundFile(padded("exact.kelvatro", limit)));
    EXPECT_FLOAT_EQ(get("x"), 0.3f);
}

TEST_F(SoundTest, UnusableFilesAreRefusedChangingNothing)
{
    const auto source = file("source.kelvatro");
    ASSERT_TRUE(p.saveSoundFile(source));
    const auto text = source.loadFileAsString();
    const auto secret = file("secret.txt");
    writeText(secret, "0.99");

    const auto make = [&](const char* name, const juce::String& content) {
        const auto f = file(name);
        writeText(f, content);
        return f;
    };

    file("folder.kelvatro").createDirectory();
    std::vector<std::pair<const char*, juce::File>> cases = {
        { "missing", file("missing.kelvatro") },
        { "a directory", file("folder.kelvatro") },
        { "empty", make("empty.kelvatro", "") },
        { "not XML", make("text.kelvatro", "seed = 5\nx = 0.2\n") },
        { "truncated", make("truncated.kelvatro", text.dropLastCharacters(text.length() / 2)) },
        { "other root type", make("other.kelvatro", text.replace("KELVATRO_V1", "SOMETHING_ELSE")) },
        { "infinite value", make("inf.kelvatro", text.replace("\"100.0\"", "\"inf\"")) },
        { "NaN value", make("nan.kelvatro", text.replace("\"100.0\"", "\"NaN\"")) },
        { "value beyond float range", make("big.kelvatro", text.replace("\"100.0\"", "\"1e39\"")) },
        { "processing instruction inside the sound",
          make("pi.kelvatro", text.replace("<PARAM id=\"y\"", "<?pi?>text<PARAM id=\"y\"")) },
        { "processing instruction inside the sound after a commented prolog",
          make("pi2.kelvatro", "<!-- note -->\n" + text.replace("<PARAM id=\"y\"", "<?pi?>text<PARAM id=\"y\"")) },
        { "unfinished comment before the sound", make("comment.kelvatro", "<!-- note\n" + text) },
        { "deeply nested", make("nested.kelvatro", juce::String(nested(100000))) },
        { "external entity", make("entity.kelvatro",
                                  "<?xml version=\"1.0\"?><!DOCTYPE KELVATRO_V1 [<!ENTITY s SYSTEM \""
                                      + secret.getFullPathName() + "\">]><KELVATRO_V1><PARAM id=\"engine\" "
                                      "value=\"1\"/><PARAM id=\"x\" value=\"&s;\"/></KELVATRO_V1>") },
    };

    const auto malformed = file("malformed.kelvatro");
    writeBytes(malformed, malformedUtf8(text));
    cases.push_back({ "malformed UTF-8", malformed });

    for (const auto& [name, f] : cases)
    {
        SCOPED_TRACE(name);
        const auto before = snapshot(p);
        EXPECT_FALSE(p.loadSoundFile(f));
        expectSame(before, snapshot(p));
    }

    // A device that never ends is read no further than the size limit.
    const juce::File zero("/dev/zero");
    if (zero.existsAsFile())
    {
        const auto before = snapshot(p);
        EXPECT_FALSE(p.loadSoundFile(zero));
        expectSame(before, snapshot(p));
    }
}

TEST_F(SoundTest, SaveReportsAPlaceItCannotWrite)
{
    const auto blocker = file("plain-file");
    writeText(blocker, "x");
    EXPECT_FALSE(p.saveSoundFile(blocker.getChildFile("sound.kelvatro")));
    EXPECT_FALSE(p.saveSoundFile(dir.getFile()));
    EXPECT_TRUE(dir.getFile().isDirectory());
}

// A sound file as someone might retouch it in a text editor: CRLF line ends,
// tabs and spaces around "=", single quotes, attributes and elements in another
// order, comments (one of them holding an entry taken out of use), an explicit
// closing tag and numbers written in other ways.
TEST_F(SoundTest, HandEditedFilesAreRead)
{
    const std::string body = "<KELVATRO_V1>\r\n"
                             "\t<!-- retouched by hand -->\r\n"
                             "\t<PARAM value='0.25' id='x'/>\r\n"
                             "\t<!-- <PARAM id=\"y\" value=\"0.9\"/> -->\r\n"
                             "  <PARAM   id = \"seed\"\tvalue =  '4242' />\r\n"
                             "\t<PARAM id=\"tempo\" value=\" 120.5 \"></PARAM>\r\n"
                             "\t<PARAM\r\n\t\tid=\"matter\"\r\n\t\tvalue=\".5\"/>\r\n"
                             "\t<PARAM id=\"alien\" value=\"+7e-1\"/>\r\n"
                             "\t<PARAM id=\"factory\" value=\"-1\"/>\r\n"
                             "\t<PARAM id=\"engine\" value=\"1\"/>\r\n"
                             "</KELVATRO_V1>\r\n"
                             "<!-- end of sound -->\r\n";
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        { "declaration in double quotes", declaration + body },
        { "declaration in single quotes", "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\r\n\r\n" + body },
        { "byte order mark", "\xEF\xBB\xBF" + declaration + body },
        { "no declaration", body },
        { "comment above the declaration", "<!-- my favourite -->\r\n" + declaration + body },
        { "comment before the sound", declaration + "<!-- Sound \xC3\xA9" "dit\xC3\xA9" "e -->\r\n" + body },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        set("y", 0.2f);
        set("x", 0.8f);
        const auto f = file("edited.kelvatro");
        writeBytes(f, c.bytes);
        ASSERT_TRUE(p.loadSoundFile(f));

        EXPECT_FLOAT_EQ(get("x"), 0.25f);
        EXPECT_FLOAT_EQ(get("y"), 0.5f) << "a commented-out entry is not read";
        EXPECT_EQ(get("seed"), 4242.0f);
        EXPECT_FLOAT_EQ(get("tempo"), 120.5f);
        EXPECT_FLOAT_EQ(get("matter"), 0.5f);
        EXPECT_FLOAT_EQ(get("alien"), 0.7f);
        EXPECT_EQ(get("engine"), 1.0f);
        EXPECT_EQ(p.soundName(), "edited");
    }
}

// ---------------------------------------------------------------------------
// Capture

TEST(SoundSeeds, CapturedSeedMovesOnAndWraps)
{
    const std::vector<std::pair<int, int>> cases = { { 1, 7920 }, { 57617, 1 }, { 65535, 7919 }, { 57616, 65535 } };
    for (const auto& [seed, expected] : cases)
        EXPECT_EQ(kelsound::capturedSeed(seed), expected) << seed;
}

TEST(SoundSeeds, NewStarsSeedIsTheDrawUnlessItRepeatsTheCurrentSeed)
{
    struct Case
    {
        int current, drawn, expected;
    };
    const std::vector<Case> cases = {
        { 5, 9, 9 }, { 9, 9, 10 }, { 65535, 65535, 1 }, { 65534, 65534, 65535 }, { 1, 65535, 65535 }, { 65535, 1, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelsound::newStarsSeed(c.current, c.drawn), c.expected) << c.current << " " << c.drawn;
}

TEST_F(SoundTest, CaptureWritesTheSeedMovedOn)
{
    const std::vector<std::pair<float, float>> cases = { { 1, 7920 }, { 57617, 1 }, { 65535, 7919 } };
    for (const auto& [seed, expected] : cases)
    {
        set("seed", seed);
        ASSERT_TRUE(p.captureSound());
        EXPECT_EQ(get("seed"), expected) << seed;
    }
}

TEST_F(SoundTest, CaptureBakesTheWheeledGenomeIntoANewCore)
{
    set("x", 0.8f);
    set("y", 0.3f);
    set("weird", 0.4f);
    set("pitchRoute", 3.0f); // "Alien"
    set("modRoute", 1.0f);   // "Galaxy Orbit"
    set("acid", 0.6f);
    set("pattern", 5.0f);
    p.pitchShown.store(0.5f);
    p.modShown.store(0.6f);

    const auto before = p.controls();
    const auto w = kel::sound::applyWheels(before, 0.5f, 0.6f);
    const auto heard = kel::sound::genome(w);
    ASSERT_NE(w.alien, before.alien);

    ASSERT_TRUE(p.captureSound());
    const auto after = p.controls();

    EXPECT_EQ(kel::sound::genome(after), heard);
    EXPECT_EQ(after.x, 0.5f);
    EXPECT_EQ(after.y, 0.5f);
    EXPECT_EQ(get("factory"), -1.0f);
    EXPECT_EQ(p.soundName(), "Captured constellation");
    EXPECT_TRUE(p.soundModified.load());
    EXPECT_NEAR(after.alien, w.alien, 0.005f);
    EXPECT_NEAR(after.weird, w.weird, 0.005f);
    EXPECT_NEAR(after.matter, w.matter, 0.005f);

    // Untouched: the performance settings and the other macros.
    EXPECT_EQ(after.motion, before.motion);
    EXPECT_EQ(after.bloom, before.bloom);
    EXPECT_EQ(after.gain, before.gain);
    EXPECT_EQ(after.depth, before.depth);
    EXPECT_EQ(after.acid, before.acid);
    EXPECT_EQ(after.pattern, before.pattern);
    EXPECT_EQ(after.pitchRoute, before.pitchRoute);

    // The captured wheel movement is handed over, not applied twice: the
    // window shows the wheels at rest until the audio thread takes the reset.
    EXPECT_TRUE(p.wheelResetRequest.load());
    EXPECT_EQ(p.bridge.pitchWheelShown(), 0.0f);
    EXPECT_EQ(p.bridge.modWheelShown(), 0.0f);
    EXPECT_EQ(kel::sound::genome(p.visualControls()), heard);
}

TEST_F(SoundTest, CaptureWritesEachValueInItsOwnGestureThenAnnouncesTheProgram)
{
    HostEvents host(p);
    bool handedOver = false;
    host.onProgramChange = [&] {
        handedOver = p.wheelResetRequest.load() && p.bridge.pitchWheelShown() == 0.0f
                     && p.bridge.modWheelShown() == 0.0f;
    };
    p.pitchShown.store(0.3f);
    p.modShown.store(0.4f);

    ASSERT_TRUE(p.captureSound());

    const auto expected = concat({
        withinGestures(concat({ geneIds(), { "x", "y", "factory", "seed", "matter", "alien", "weird", "resonator",
                                             "shatter", "space", "halo", "vibrato" } })),
        { "program" },
    });
    EXPECT_EQ(host.log, expected);
    EXPECT_TRUE(handedOver) << "the wheels are handed over before the host is told";
}

TEST_F(SoundTest, NewStarsAndEditorWritesUseGesturesAsAsked)
{
    HostEvents host(p);
    p.newBranches();
    EXPECT_EQ(host.log, withinGestures({ "seed" }));

    host.clear();
    p.setPhysical("x", 0.7f, false);
    p.setPhysical("y", 0.5f, true);
    p.setPhysical("nothing", 0.5f, true);
    EXPECT_EQ(host.log, concat({ { "x" }, withinGestures({ "y" }) }));
    EXPECT_FLOAT_EQ(get("x"), 0.7f);

    // A legacy sound first becomes the start-up sound, announced as a program change.
    ASSERT_TRUE(p.restoreSound(stored({ { "x", 0.2 } }), false));
    host.clear();
    p.newBranches();
    ASSERT_GE(host.log.size(), 4u);
    EXPECT_EQ(std::vector<juce::String>(host.log.end() - 4, host.log.end()),
              concat({ { "program" }, withinGestures({ "seed" }) }));
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), juce::String("+seed")), 1);
}

TEST_F(SoundTest, RestoreForTheEditorResendsEveryValueThenAnnouncesTheProgram)
{
    HostEvents host(p);
    bool snapWhenAnnounced = false;
    host.onProgramChange = [&] { snapWhenAnnounced = p.snapRequest.load(); };
    const auto sound = stored({ { "engine", 1 }, { "x", 0.9 } });

    ASSERT_TRUE(p.restoreSound(sound, true));
    const std::vector<juce::String> expected = concat({ host.allIds(), { "program" } });
    ASSERT_GE(host.log.size(), expected.size());
    EXPECT_EQ(std::vector<juce::String>(host.log.end() - static_cast<std::ptrdiff_t>(expected.size()), host.log.end()), expected);
    EXPECT_TRUE(snapWhenAnnounced);
    EXPECT_EQ(std::count_if(host.log.begin(), host.log.end(), [](const juce::String& e) { return e.startsWith("+"); }), 0);

    // The host's own restore is not announced back to it.
    host.clear();
    ASSERT_TRUE(p.restoreSound(stored({ { "engine", 1 }, { "x", 0.1 } }), false));
    EXPECT_EQ(std::count(host.log.begin(), host.log.end(), juce::String("program")), 0);
    EXPECT_EQ(std::count_if(host.log.begin(), host.log.end(), [](const juce::String& e) { return e.startsWith("+"); }), 0);
}

void expectRaisedOnlyByChange(std::initializer_list<const char*> ids)
{
    for (const char* id : ids)
    {
        SCOPED_TRACE(id);
        PlayedProcessor pp;
        pp.processor->soundModified.store(false);
        pp.set(id, pp.get(id));
        EXPECT_FALSE(pp.processor->soundModified.load()) << "a write of the value already held";
        pp.set(id, pp.get(id) == 0.0f ? 1.0f : 0.0f);
        EXPECT_TRUE(pp.processor->soundModified.load());
    }
}

// (A write that changes "factory" loads that factory sound, which is then not
// modified.)
TEST(SoundModified, RaisedOnlyByWritesThatChangeAValue)
{
    expectRaisedOnlyByChange({ "x", "g3", "pattern" });
}

// The parameter tree calls its listeners on a parameter's first write even
// when the value stays; the start-up sound never writes "gain", so a fresh
// instance must not report an unchanged "gain" as a change either.
TEST(SoundModified, FirstUnchangedGainWriteOfAFreshInstance)
{
    expectRaisedOnlyByChange({ "gain" });
}

TEST_F(SoundTest, CaptureOnALegacySoundChangesNothing)
{
    set("engine", 0.0f);
    set("pitchRoute", 3.0f);
    p.pitchShown.store(0.5f);
    const auto before = snapshot(p);

    EXPECT_FALSE(p.captureSound());
    expectSame(before, snapshot(p));
}

// ---------------------------------------------------------------------------
// New stars

TEST_F(SoundTest, NewStarsChangesOnlyTheSeed)
{
    p.loadFactorySound(30, false);
    set("seed", 65535.0f);
    const auto before = snapshot(p);
    const int seedIndex = 8;

    for (int k = 0; k < 200; ++k)
    {
        p.newBranches();
        ASSERT_NE(get("seed"), 65535.0f);
        auto after = snapshot(p);
        after.values[seedIndex] = before.values[seedIndex];
        EXPECT_EQ(after.values, before.values);
        set("seed", 65535.0f);
    }
}

TEST_F(SoundTest, NewStarsOnALegacySoundStartsFromTheStartupSound)
{
    ASSERT_TRUE(p.restoreSound(stored({ { "x", 0.2 } }), false));
    ASSERT_EQ(p.soundName(), "Legacy constellation");

    p.newBranches();

    // A fresh instance holds the start-up sound with the default output level.
    auto expected = snapshot(*PlayedProcessor().processor);
    auto after = snapshot(p);
    const int seedIndex = 8;
    EXPECT_EQ(get("factory"), 48.0f);
    EXPECT_EQ(get("engine"), 1.0f);
    EXPECT_NE(after.values[seedIndex], expected.values[seedIndex]);
    after.values[seedIndex] = expected.values[seedIndex];
    EXPECT_EQ(after.values, expected.values);
}

// ---------------------------------------------------------------------------
// Factory loads and the host's program list

TEST_F(SoundTest, GainSurvivesFactoryLoadsAndProgramChanges)
{
    set("gain", 0.2f);
    for (int index : { 0, 48, 95, 200, -3 })
    {
        p.loadFactorySound(index, true);
        EXPECT_FLOAT_EQ(get("gain"), 0.2f) << index;
    }
    p.setCurrentProgram(17);
    EXPECT_EQ(get("factory"), 17.0f);
    EXPECT_FLOAT_EQ(get("gain"), 0.2f);
}

TEST_F(SoundTest, HostResendingTheCurrentProgramKeepsARestoredSound)
{
    struct Case
    {
        const char* name;
        std::function<void()> make;
        int reported;
    };
    const std::vector<Case> cases = {
        { "captured sound", [&] { ASSERT_TRUE(p.captureSound()); }, 0 },
        { "legacy sound", [&] { ASSERT_TRUE(p.restoreSound(stored({ { "x", 0.2 } }), false)); }, 0 },
        { "edited factory sound", [&] { p.loadFactorySound(12, true); set("matter", 0.01f); }, 12 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.make();
        const auto blob = hostState();

        PlayedProcessor fresh;
        auto& host = *fresh.processor;
        host.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
        const auto restored = snapshot(host);
        ASSERT_EQ(host.getCurrentProgram(), c.reported);

        host.setCurrentProgram(host.getCurrentProgram());
        expectSame(restored, snapshot(host));

        // Any other program is still loaded.
        host.setCurrentProgram(c.reported + 1);
        EXPECT_EQ(fresh.get("factory"), static_cast<float>(c.reported + 1));
        EXPECT_EQ(fresh.get("engine"), 1.0f);
    }
}

} // namespace
