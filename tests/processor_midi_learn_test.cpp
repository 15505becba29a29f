// MIDI learn through the processor: learning from the block's MIDI, the
// learned controller moving its parameter (as host automation), soft
// takeover, and the mappings kept in the host state and map files.

#include "processor_fixture.h"

#include "MidiMapFile.h"
#include "ParameterTable.h"

#include <gtest/gtest.h>

namespace
{

int row(const char* id)
{
    return kel::sound::parameterIndex(id);
}

float normalised(PlayedProcessor& pp, const char* id)
{
    return pp.processor->parameters.getParameter(id)->getValue();
}

// Learns a controller for the parameter by playing the messages as a musician
// turning the knob would.
int learn(PlayedProcessor& pp, const char* id, std::initializer_list<juce::MidiMessage> messages)
{
    EXPECT_TRUE(pp.processor->midiLearning.arm(row(id)));
    juce::MidiBuffer midi;
    int at = 0;
    for (const auto& m : messages)
        midi.addEvent(m, at++);
    pp.block(64, midi);
    return pp.processor->midiLearning.poll(pp.processor->mpeShown.load());
}

void send(PlayedProcessor& pp, std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer midi;
    int at = 0;
    for (const auto& m : messages)
        midi.addEvent(m, at++);
    pp.block(64, midi);
}

kel::midi::MidiMap mapOf(std::initializer_list<std::pair<const char*, kel::midi::MidiMapping>> list)
{
    kel::midi::MidiMap map;
    for (const auto& [id, m] : list)
        EXPECT_TRUE(map.assign(row(id), m));
    return map;
}

juce::MemoryBlock stateOf(KelvatroProcessor& p)
{
    juce::MemoryBlock state;
    p.getStateInformation(state);
    return state;
}

} // namespace

TEST(ProcessorMidiLearn, LearnedControllerMovesTheParameterOverItsRange)
{
    PlayedProcessor pp;
    ASSERT_EQ(learn(pp, "matter", { cc(20, 5, 3) }), row("matter"));
    EXPECT_EQ(pp.processor->midiLearning.armed(), -1);
    EXPECT_EQ(pp.processor->midiLearning.mapping(row("matter")).controller, (kel::midi::MidiController { 20, false }));

    struct Case
    {
        float minimum, maximum;
        bool inverted;
        int value;
        float expected;
    };
    const Case cases[] = {
        { 0.0f, 1.0f, false, 0, 0.0f },     { 0.0f, 1.0f, false, 127, 1.0f },
        { 0.25f, 0.75f, false, 0, 0.25f },  { 0.25f, 0.75f, false, 127, 0.75f },
        { 0.25f, 0.75f, true, 0, 0.75f },   { 0.25f, 0.75f, true, 127, 0.25f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << (c.inverted ? " inverted" : "") << " cc " << c.value);
        ASSERT_TRUE(pp.processor->midiLearning.setOptions(row("matter"), { {}, c.minimum, c.maximum, c.inverted, false }));
        send(pp, { cc(20, c.value, 9) }); // any channel
        EXPECT_NEAR(normalised(pp, "matter"), c.expected, 1e-6f);
    }
    // The engine plays the new value from the next block on.
    pp.block(64);
    EXPECT_EQ(pp.processor->controls().matter, pp.get("matter"));
}

TEST(ProcessorMidiLearn, FourteenBitPairIsLearnedAndPlayedAsOne)
{
    PlayedProcessor pp;
    ASSERT_EQ(learn(pp, "alien", { cc(2, 64), cc(34, 0) }), row("alien"));
    EXPECT_EQ(pp.processor->midiLearning.mapping(row("alien")).controller, (kel::midi::MidiController { 2, true }));

    send(pp, { cc(2, 127), cc(34, 127) });
    EXPECT_FLOAT_EQ(normalised(pp, "alien"), 1.0f);
    send(pp, { cc(2, 64), cc(34, 0) });
    EXPECT_NEAR(normalised(pp, "alien"), 8192.0f / 16383.0f, 1e-4f);
}

TEST(ProcessorMidiLearn, ReservedControllersAreNeverLearned)
{
    for (const int number : { 0, 1, 6, 32, 33, 38, 64, 98, 99, 100, 101, 120, 121, 123, 127 })
    {
        SCOPED_TRACE(number);
        PlayedProcessor pp;
        EXPECT_EQ(learn(pp, "matter", { cc(number, 90) }), -1);
        EXPECT_EQ(pp.processor->midiLearning.armed(), row("matter")) << "still waiting";
        EXPECT_TRUE(pp.processor->midiLearning.map().empty());
    }
}

// Timbre's controllers (74, and 106 its fine half) belong to MPE while it is
// on, whether the switch or a controller's configuration message turned it on.
TEST(ProcessorMidiLearn, TimbreIsLearnedOnlyWhileMpeIsOff)
{
    for (const int number : { 74, 106 })
    {
        SCOPED_TRACE(number);
        PlayedProcessor off;
        EXPECT_EQ(learn(off, "matter", { cc(number, 90) }), row("matter"));

        PlayedProcessor on;
        on.set("mpe", 1.0f);
        EXPECT_EQ(learn(on, "matter", { cc(number, 90) }), -1);
        EXPECT_TRUE(on.processor->midiLearning.map().empty());

        // A lower zone of 15 members set by RPN 6 on channel 1.
        PlayedProcessor configured;
        send(configured, { juce::MidiMessage::controllerEvent(1, 101, 0), juce::MidiMessage::controllerEvent(1, 100, 6),
                           juce::MidiMessage::controllerEvent(1, 6, 15) });
        EXPECT_EQ(learn(configured, "matter", { cc(number, 90) }), -1);
    }
}

TEST(ProcessorMidiLearn, ArmingTwiceCancelsAndOnlyWhatComesAfterArmingTeaches)
{
    PlayedProcessor pp;
    send(pp, { cc(21, 3) }); // before learning began
    ASSERT_TRUE(pp.processor->midiLearning.arm(row("matter")));
    EXPECT_EQ(pp.processor->midiLearning.poll(pp.processor->mpeShown.load()), -1);
    EXPECT_FALSE(pp.processor->midiLearning.arm(row("matter")));
    send(pp, { cc(22, 3) });
    EXPECT_EQ(pp.processor->midiLearning.poll(pp.processor->mpeShown.load()), -1);
    EXPECT_TRUE(pp.processor->midiLearning.map().empty());
}

TEST(ProcessorMidiLearn, ControllerMoveIsAnnouncedToTheHost)
{
    PlayedProcessor pp;
    pp.processor->midiLearning.setMap(mapOf({ { "matter", { { 20, false } } }, { "bloom", { { 20, false } } } }));
    struct Host : juce::AudioProcessorListener
    {
        std::vector<std::pair<int, float>> heard;
        void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override { heard.push_back({ index, value }); }
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    } host;
    pp.processor->addListener(&host);
    pp.block(64);
    send(pp, { cc(20, 127) });
    pp.processor->removeListener(&host);
    const std::vector<std::pair<int, float>> expected { { row("matter"), 1.0f }, { row("bloom"), 1.0f } };
    EXPECT_EQ(host.heard, expected);
}

TEST(ProcessorMidiLearn, SoftTakeoverWaitsAgainAfterTheHostMovesTheParameter)
{
    PlayedProcessor pp;
    pp.processor->midiLearning.setMap(mapOf({ { "matter", { { 20, false }, 0.0f, 1.0f, false, true } } }));
    auto* matter = pp.processor->parameters.getParameter("matter");
    matter->setValueNotifyingHost(0.5f);
    send(pp, { cc(20, 10) });
    EXPECT_FLOAT_EQ(matter->getValue(), 0.5f) << "the knob stands elsewhere";
    send(pp, { cc(20, 70), cc(20, 80) });
    EXPECT_NEAR(matter->getValue(), 80.0f / 127.0f, 0.005f) << "taken over on crossing (the parameter's step is 0.01)";

    matter->setValueNotifyingHost(0.1f);
    send(pp, { cc(20, 90) });
    EXPECT_FLOAT_EQ(matter->getValue(), 0.1f) << "the host moved it: waits again";
}

TEST(ProcessorMidiLearn, MappingsSurviveStateRoundTripAndSoundChanges)
{
    const auto map = mapOf({ { "matter", { { 20, false }, 0.1f, 0.9f, true, true } }, { "alien", { { 3, true } } } });
    PlayedProcessor saved;
    saved.processor->midiLearning.setMap(map);
    const auto state = stateOf(*saved.processor);

    PlayedProcessor restored;
    restored.processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_EQ(restored.processor->midiLearning.map(), map);

    restored.processor->loadFactorySound(12, true);
    const juce::TemporaryFile sound(".kelvatro");
    ASSERT_TRUE(restored.processor->saveSoundFile(sound.getFile()));
    ASSERT_TRUE(restored.processor->loadSoundFile(sound.getFile()));
    EXPECT_FALSE(sound.getFile().loadFileAsString().contains("midiMap")) << "a sound file carries no mappings";
    EXPECT_EQ(restored.processor->midiLearning.map(), map);
    send(restored, { cc(3, 127), cc(35, 127) });
    EXPECT_FLOAT_EQ(normalised(restored, "alien"), 1.0f);

    // A session from before mappings has none; its sound loads as it did.
    PlayedProcessor plain;
    const auto plainState = stateOf(*plain.processor);
    EXPECT_FALSE(juce::String::fromUTF8(static_cast<const char*>(plainState.getData()), static_cast<int>(plainState.getSize())).contains("midiMap"));
    restored.processor->setStateInformation(plainState.getData(), static_cast<int>(plainState.getSize()));
    EXPECT_TRUE(restored.processor->midiLearning.map().empty());
    EXPECT_EQ(restored.processor->controls().genes, plain.processor->controls().genes);
}

TEST(ProcessorMidiLearn, MapFileRoundTripAndRefusedFilesKeepTheMappings)
{
    const auto map = mapOf({ { "matter", { { 20, false }, 0.0f, 0.5f, false, true } }, { "space", { { 9, true } } } });
    PlayedProcessor pp;
    pp.processor->midiLearning.setMap(map);
    const juce::TemporaryFile file(".kelvatro-midimap");
    const auto path = file.getFile().getFullPathName().toStdString();
    ASSERT_EQ(kelmidimap::save(pp.processor->midiLearning, path), "");

    PlayedProcessor other;
    ASSERT_EQ(kelmidimap::load(other.processor->midiLearning, path), "");
    EXPECT_EQ(other.processor->midiLearning.map(), map);

    struct Bad
    {
        const char* name;
        const char* text;
    };
    const Bad bad[] = {
        { "not ours", "<?xml version=\"1.0\"?><sound/>\n" },
        { "unknown parameter", "kelvatro-midimap 1\ncc 7 matterr 0 1\nend\n" },
        { "duplicate controller", "kelvatro-midimap 1\ncc 7 matter 0 1\ncc 7 matter 0 1\nend\n" },
        { "truncated", "kelvatro-midimap 1\ncc 7 matter 0 1\n" },
    };
    for (const Bad& b : bad)
    {
        SCOPED_TRACE(b.name);
        ASSERT_TRUE(file.getFile().replaceWithText(b.text));
        const auto error = kelmidimap::load(other.processor->midiLearning, path);
        EXPECT_NE(error, "");
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
        EXPECT_EQ(other.processor->midiLearning.map(), map);
    }
    EXPECT_NE(kelmidimap::load(other.processor->midiLearning, path + ".missing"), "");
}
