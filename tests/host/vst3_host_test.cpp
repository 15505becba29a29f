// Loads the VST3 module through JUCE's VST3 hosting and checks what a host
// sees of the instrument. Argument: the KELVATRO.vst3 bundle, or a folder that
// hosts scan for plug-ins (such as /usr/lib/vst3 or ~/.vst3), which is then
// searched the way a host searches it.

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "ParameterTable.h"
#include "ParameterText.h"

#include <iterator>
#include <memory>

namespace
{

juce::File searchedFolder; // empty when the bundle itself was given
juce::File bundle;

juce::Array<juce::File> bundlesFoundIn(const juce::FileSearchPath& folders)
{
    juce::VST3PluginFormat format;
    juce::Array<juce::File> bundles;
    for (const auto& found : format.searchPathsForPlugins(folders, true, false))
        if (juce::File(found).getFileName() == "KELVATRO.vst3")
            bundles.add(juce::File(found));
    return bundles;
}

class Vst3Host : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bundle.isDirectory())
            << "no single KELVATRO.vst3 at " << (searchedFolder == juce::File() ? bundle : searchedFolder).getFullPathName();
        ASSERT_EQ(bundle.getFileName(), juce::String("KELVATRO.vst3"));
        format.findAllTypesForFile(types, bundle.getFullPathName());
        ASSERT_EQ(types.size(), 1);
    }

    std::unique_ptr<juce::AudioPluginInstance> instantiate()
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription(*types[0], 48000.0, 512, error);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
};

const char* const parameterNames[] = {
    "Galaxy X", "Galaxy Y", "Matter", "Alien", "Motion", "Bloom", "Space", "Output", "Constellation seed",
    "Mutation range", "Resonator", "Shatter", "Halo", "Sound engine", "Factory sound",
};
const char* const tailNames[] = {
    "Weirdness", "Acid filter", "Chord voices", "Held-note pattern", "Free tempo", "Host sync", "Pattern gate",
    "Pitch wheel destination", "Mod wheel destination", "Pitch bend semitones", "Pitch wheel depth",
    "Mod wheel depth", "Captured vibrato", "MPE", "Pressure destination", "Pressure depth", "Timbre destination",
    "Timbre depth",
};

juce::StringArray expectedNames()
{
    juce::StringArray names(parameterNames, 15);
    for (int i = 1; i <= 24; ++i)
        names.add("Core gene " + juce::String(i));
    names.addArray(juce::StringArray(tailNames, static_cast<int>(std::size(tailNames))));
    return names;
}

// The instrument's own stored sound inside a JUCE host's state: the
// component's blob, whose binary XML holds one PARAM per parameter.
juce::ValueTree storedSound(const juce::MemoryBlock& hostState)
{
    const auto head = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));
    if (head == nullptr || head->getChildByName("IComponent") == nullptr)
        return {};
    juce::MemoryBlock component;
    component.fromBase64Encoding(head->getChildByName("IComponent")->getAllSubText());
    const auto xml = juce::AudioProcessor::getXmlFromBinary(component.getData(), static_cast<int>(component.getSize()));
    return xml != nullptr ? juce::ValueTree::fromXml(*xml) : juce::ValueTree();
}

float storedValue(const juce::MemoryBlock& hostState, const char* id)
{
    const auto entry = storedSound(hostState).getChildWithProperty("id", id);
    return entry.isValid() ? static_cast<float>(entry.getProperty("value")) : -999.0f;
}

// Plays a few blocks and reads the state, three times, as a session does.
// The host hands what the plug-in reported while processing back to the
// controller whenever it flushes (here: each time it reads the state).
void playAndSave(juce::AudioPluginInstance& plugin, juce::MemoryBlock& state)
{
    plugin.prepareToPlay(48000.0, 256);
    for (int round = 0; round < 3; ++round)
    {
        for (int b = 0; b < 4; ++b)
        {
            juce::AudioBuffer<float> buffer(2, 256);
            juce::MidiBuffer midi;
            plugin.processBlock(buffer, midi);
        }
        plugin.getStateInformation(state);
    }
    plugin.releaseResources();
}

} // namespace

TEST_F(Vst3Host, DescriptionShowsTheInstrumentsIdentity)
{
    const auto& d = *types[0];
    EXPECT_EQ(d.name, juce::String("KELVATRO"));
    EXPECT_EQ(d.manufacturerName, juce::String("Brumwick"));
    EXPECT_EQ(d.version, juce::String(KELVATRO_VERSION));
    EXPECT_EQ(d.category, juce::String("Instrument|Synth"));
    EXPECT_TRUE(d.isInstrument);
    EXPECT_EQ(d.pluginFormatName, juce::String("VST3"));
    EXPECT_EQ(d.numInputChannels, 0);
    EXPECT_EQ(d.numOutputChannels, 2);
}

TEST_F(Vst3Host, InstanceShowsParametersProgramsAndAStereoOutput)
{
    auto plugin = instantiate();
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->getName(), juce::String("KELVATRO"));
    EXPECT_TRUE(plugin->acceptsMidi());
    EXPECT_FALSE(plugin->producesMidi());

    const auto expected = expectedNames();
    const auto& params = plugin->getParameters();
    ASSERT_GE(params.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(params[i]->getName(100), expected[i]) << i;
        // "Factory sound" only labels the sound: the host offers no automation for it.
        EXPECT_EQ(params[i]->isAutomatable(), i != 14) << expected[i];
    }
    // Beyond ours the host sees the client's bypass and program parameters
    // and, after them, the controllers of the 16 MIDI channels that VST3
    // hosts deliver as parameters (pitch bend, mod wheel, pedal and the rest).
    EXPECT_EQ(params.size(), expected.size() + 2 + 16 * 130);
    for (int i = expected.size(); i < params.size(); ++i)
        EXPECT_FALSE(expected.contains(params[i]->getName(100))) << i;

    ASSERT_EQ(plugin->getNumPrograms(), 96);
    EXPECT_EQ(plugin->getProgramName(48), juce::String("Neural Acid"));
    for (int i = 0; i < 96; ++i)
        EXPECT_TRUE(plugin->getProgramName(i).isNotEmpty()) << i;

    EXPECT_EQ(plugin->getBusCount(true), 0);
    ASSERT_EQ(plugin->getBusCount(false), 1);
    EXPECT_EQ(plugin->getBus(false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
}

// What the host shows of each value, through the VST3 controller: the
// window's text at the lowest, a middle and the highest value of every parameter,
// and typed text read as the window reads it.
TEST_F(Vst3Host, ValueTextsAreTheWindowsTexts)
{
    auto plugin = instantiate();
    ASSERT_NE(plugin, nullptr);
    const auto& params = plugin->getParameters();
    ASSERT_GE(params.size(), static_cast<int>(kel::sound::parameterCount));

    for (std::size_t row = 0; row < kel::sound::parameterCount; ++row)
    {
        const kel::sound::Parameter& p = kel::sound::parameterTable[row];
        auto* parameter = params[static_cast<int>(row)];
        // 0.3: no whole-numbered range puts it half way between two values.
        for (const float normalised : { 0.0f, 0.3f, 1.0f })
        {
            const float value = p.min + normalised * (p.max - p.min);
            EXPECT_EQ(parameter->getText(normalised, 128), juce::String(kel::sound::valueText(p, value)))
                << p.id << " at " << normalised;
        }
    }

    struct Case
    {
        int index;
        const char* text;
        float normalised;
    };
    const Case cases[] = {
        { 2, "71 %", 0.71f },                        // Matter
        { 7, "65 %", 0.65f },                        // Output
        { 15, "0.080", 0.08f },                      // Core gene 1
        { 43, "145.0 BPM", (145.0f - 70.0f) / 150.0f }, // Free tempo
        { 41, "Dominant 7", 1.0f },                  // Chord voices
        { 44, "Off", 0.0f },                         // Host sync
        { 48, "+/- 12 semitones", 11.0f / 23.0f },   // Pitch bend semitones
        { 14, "Neural Acid", 49.0f / 96.0f },        // Factory sound
    };
    for (const auto& c : cases)
    {
        auto* parameter = params[c.index];
        EXPECT_EQ(parameter->getText(c.normalised, 128), juce::String(c.text)) << c.index;
        EXPECT_NEAR(parameter->getValueForText(c.text), c.normalised, 1e-5f) << c.index;
    }
}

TEST_F(Vst3Host, NotesSentThroughTheHostMakeSound)
{
    auto plugin = instantiate();
    ASSERT_NE(plugin, nullptr);
    plugin->prepareToPlay(48000.0, 512);

    float peak = 0.0f;
    bool finite = true;
    for (int b = 0; b < 40; ++b)
    {
        juce::AudioBuffer<float> buffer(2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        if (b == 0)
        {
            midi.addEvent(juce::MidiMessage::noteOn(1, 48, static_cast<juce::uint8>(110)), 10);
            midi.addEvent(juce::MidiMessage::noteOn(1, 55, static_cast<juce::uint8>(110)), 20);
        }
        if (b == 30)
            midi.addEvent(juce::MidiMessage::noteOff(1, 48), 0);
        plugin->processBlock(buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                finite = finite && std::isfinite(buffer.getSample(ch, i));
                peak = std::max(peak, std::abs(buffer.getSample(ch, i)));
            }
    }
    plugin->releaseResources();
    EXPECT_TRUE(finite);
    EXPECT_GT(peak, 0.01f);
    EXPECT_LE(peak, 1.0f);
}

// The wrapper carries each channel's bend as a parameter of that channel and
// gives it back as MIDI of that channel: with MPE on, a bend on member
// channel 2 leaves a note on member channel 3 alone, one on channel 3 moves it.
TEST_F(Vst3Host, PerChannelBendsReachOnlyTheirChannelWithMpe)
{
    auto play = [&](int bendChannel) {
        auto plugin = instantiate();
        std::vector<float> out;
        if (plugin == nullptr)
            return out;
        for (auto* parameter : plugin->getParameters())
            if (parameter->getName(100) == "MPE")
                parameter->setValueNotifyingHost(1.0f);
        plugin->prepareToPlay(48000.0, 512);
        for (int b = 0; b < 12; ++b)
        {
            juce::AudioBuffer<float> buffer(2, 512);
            buffer.clear();
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent(juce::MidiMessage::noteOn(3, 60, static_cast<juce::uint8>(110)), 0);
            if (b == 2 && bendChannel > 0)
                midi.addEvent(juce::MidiMessage::pitchWheel(bendChannel, 8192 + 2048), 0);
            plugin->processBlock(buffer, midi);
            out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + 512);
        }
        plugin->releaseResources();
        return out;
    };
    const std::vector<float> alone = play(0);
    ASSERT_FALSE(alone.empty());
    EXPECT_EQ(play(2), alone);
    EXPECT_NE(play(3), alone);
}

TEST_F(Vst3Host, StateFromOneInstanceRestoresEveryParameterInAnother)
{
    auto first = instantiate();
    auto second = instantiate();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    first->setCurrentProgram(12);
    const auto& params = first->getParameters();
    for (int i : { 0, 1, 7, 8, 20, 41, 43, 51 })
        params[i]->setValueNotifyingHost(0.137f * static_cast<float>(i % 7 + 1));

    juce::MemoryBlock state;
    first->getStateInformation(state);
    ASSERT_GT(state.getSize(), 0u);
    second->setStateInformation(state.getData(), static_cast<int>(state.getSize()));

    // The second instance now stores exactly what the first one stored.
    juce::MemoryBlock restored;
    second->getStateInformation(restored);
    EXPECT_EQ(restored, state);

    const auto& got = second->getParameters();
    EXPECT_FLOAT_EQ(got[0]->getValue(), 0.14f);               // Galaxy X, snapped to 0.01
    EXPECT_FLOAT_EQ(got[14]->getValue(), (12.0f + 1.0f) / 96.0f); // Factory sound 12
    EXPECT_FLOAT_EQ(got[20]->getValue(), 0.137f * 7.0f);      // a continuous core gene
    EXPECT_EQ(second->getCurrentProgram(), 12);
}

// Hosts often send the current program again right after restoring a state.
// A restored captured or legacy sound reports program 0, an edited factory
// sound its own index: that echo must not replace the restored sound.
TEST_F(Vst3Host, RestoredSoundsSurviveTheHostResendingTheCurrentProgram)
{
    struct Case
    {
        const char* what;
        int factoryIndex;
        float engine; // normalised "Sound engine"
        float factory; // normalised "Factory sound"; < 0 leaves the loaded index
    };
    const Case cases[] = {
        { "edited factory sound", 12, 1.0f, -1.0f },
        { "captured sound", 30, 1.0f, 0.0f },
        { "legacy sound", 30, 0.0f, -1.0f },
    };

    for (const auto& c : cases)
    {
        auto first = instantiate();
        auto second = instantiate();
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);

        first->setCurrentProgram(c.factoryIndex);
        const auto& params = first->getParameters();
        params[0]->setValueNotifyingHost(0.83f); // Galaxy X
        params[20]->setValueNotifyingHost(0.271f); // a core gene
        params[13]->setValueNotifyingHost(c.engine);
        if (c.factory >= 0.0f)
            params[14]->setValueNotifyingHost(c.factory); // -1: not a factory sound

        juce::MemoryBlock state;
        first->getStateInformation(state);
        second->setStateInformation(state.getData(), static_cast<int>(state.getSize()));

        second->prepareToPlay(48000.0, 256);
        second->setCurrentProgram(second->getCurrentProgram());
        for (int b = 0; b < 4; ++b)
        {
            juce::AudioBuffer<float> buffer(2, 256);
            juce::MidiBuffer midi;
            second->processBlock(buffer, midi);
        }
        second->releaseResources();

        juce::MemoryBlock after;
        second->getStateInformation(after);
        EXPECT_EQ(after, state) << c.what;
    }
}

namespace
{

// A host state whose component blob is `component`, the rest as in `hostState`.
juce::MemoryBlock withComponent(const juce::MemoryBlock& hostState, const juce::MemoryBlock& component)
{
    auto head = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));
    auto* entry = head != nullptr ? head->getChildByName("IComponent") : nullptr;
    if (entry == nullptr)
        return {};
    entry->deleteAllTextElements();
    entry->addTextElement(component.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary(*head, result);
    return result;
}

juce::MemoryBlock componentOf(const juce::MemoryBlock& hostState)
{
    const auto head = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));
    juce::MemoryBlock component;
    component.fromBase64Encoding(head->getChildByName("IComponent")->getAllSubText());
    return component;
}

} // namespace

// A damaged or hostile session can hold a component state whose JUCE private
// data size (the 8 bytes before the "JUCEPrivateData" mark at its end) does
// not fit inside it. The host must survive it and the plug-in keep its sound.
TEST_F(Vst3Host, DamagedPrivateDataSizesAreRefusedAndTheSoundStays)
{
    auto plugin = instantiate();
    ASSERT_NE(plugin, nullptr);
    juce::MemoryBlock before;
    plugin->setCurrentProgram(12);
    playAndSave(*plugin, before);
    plugin->getParameters()[2]->setValueNotifyingHost(0.3f); // Matter
    playAndSave(*plugin, before);
    ASSERT_FLOAT_EQ(storedValue(before, "matter"), 0.3f);
    const auto good = componentOf(before);
    const std::string mark = "JUCEPrivateData";
    ASSERT_GT(good.getSize(), mark.size() + 8);

    // The size field of `component` set to `size`.
    const auto withSize = [&mark](juce::MemoryBlock component, juce::uint64 size) {
        const auto at = component.getSize() - mark.size() - sizeof(size);
        size = juce::ByteOrder::swapIfBigEndian(size);
        component.copyFrom(&size, static_cast<int>(at), sizeof(size));
        return component;
    };
    // States of `bytes` bytes that end in the mark.
    const auto ending = [&mark](std::size_t bytes) {
        juce::MemoryBlock block(bytes - mark.size(), true);
        block.append(mark.data(), mark.size());
        return block;
    };
    const auto small = ending(115);

    struct Case
    {
        const char* what;
        juce::MemoryBlock component;
    };
    const Case cases[] = {
        { "a 115-byte state, its size huge", withSize(small, 0x0000010000000000ull) },
        { "a 115-byte state, its size all ones", withSize(small, ~0ull) },
        { "one byte more than the state holds", withSize(small, 115 - mark.size() - 16 + 1) },
        { "too short for the zero bytes before the private data", withSize(ending(mark.size() + 12), 0) },
        { "the instrument's own state, its size huge", withSize(good, 0x7fffffffffffffffull) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto damaged = withComponent(before, c.component);
        ASSERT_GT(damaged.getSize(), 0u);
        plugin->setStateInformation(damaged.getData(), static_cast<int>(damaged.getSize()));

        juce::MemoryBlock after;
        playAndSave(*plugin, after);
        EXPECT_FLOAT_EQ(storedValue(after, "matter"), 0.3f);
        EXPECT_FLOAT_EQ(storedValue(after, "factory"), 12.0f);
    }
}

// An installed bundle must be where hosts look without being told.
TEST_F(Vst3Host, AnInstalledBundleLiesInTheDefaultSearchLocations)
{
    if (searchedFolder == juce::File())
        GTEST_SKIP() << "given a bundle in the build folder, not an installed one";
    const auto defaults = format.getDefaultLocationsToSearch();
    EXPECT_TRUE(bundlesFoundIn(defaults).contains(bundle)) << defaults.toString();
}

// Reopening a session, Ardour selects the program it remembers (the last one
// chosen from its list) and then restores the saved state. The VST3 client
// keeps what the plug-in reports off its message thread until the next
// processed block and drops what it reports during a restore, and the host
// writes those reports back: the program's values must not come back over
// the user's later tweaks, neither while playing nor after reopening.
TEST_F(Vst3Host, SavedTweaksSurviveTheHostReselectingItsProgramBeforeTheState)
{
    struct Case
    {
        const char* what;
        bool programFirst; // the program chosen before the tweaks, or after them
        bool captured;     // then marked as no factory sound, as a capture does
        float matter;      // expected in the saved state
        float factory;
    };
    constexpr int remembered = 12;
    const Case cases[] = {
        { "factory sound, then tweaks", true, false, 0.83f, 12.0f },
        { "tweaks, then factory sound", false, false, 0.48f, 12.0f }, // Gravity Teeth's own
        { "captured sound", true, true, 0.83f, -1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto first = instantiate();
        auto second = instantiate();
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);

        // The session plays on between the user's steps.
        const auto& params = first->getParameters();
        juce::MemoryBlock state;
        if (c.programFirst)
        {
            first->setCurrentProgram(remembered);
            playAndSave(*first, state);
        }
        params[2]->setValueNotifyingHost(0.83f); // Matter
        params[7]->setValueNotifyingHost(0.4f);  // Output
        playAndSave(*first, state);
        if (!c.programFirst)
            first->setCurrentProgram(remembered);
        if (c.captured)
            params[14]->setValueNotifyingHost(0.0f); // Factory sound -1
        playAndSave(*first, state);
        EXPECT_FLOAT_EQ(storedValue(state, "matter"), c.matter);
        EXPECT_FLOAT_EQ(storedValue(state, "gain"), 0.4f);
        EXPECT_FLOAT_EQ(storedValue(state, "factory"), c.factory);

        second->setCurrentProgram(remembered);
        second->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        juce::MemoryBlock after;
        playAndSave(*second, after);
        EXPECT_FLOAT_EQ(storedValue(after, "matter"), c.matter);
        EXPECT_EQ(after, state);
    }
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <KELVATRO.vst3, or a folder that hosts scan>\n", argv[0]);
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto given = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(argv[1]));
    if (given.getChildFile("Contents").isDirectory()) // a bundle, not a folder of them like ~/.vst3
    {
        bundle = given;
    }
    else
    {
        searchedFolder = given;
        const auto found = bundlesFoundIn(juce::FileSearchPath(given.getFullPathName()));
        if (found.size() == 1)
            bundle = found.getFirst();
    }
    return RUN_ALL_TESTS();
}
