// The MPE zones and bend ranges a controller's messages set, kept by the
// host's state: a session reopens as it was played. (The routing of pressure
// and timbre are parameters, kept like every other.)

#include "processor_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "MpeZonesExchange.h"
#include "MpeZonesState.h"

namespace
{

juce::MidiMessage controller(int channel, int number, int value)
{
    return juce::MidiMessage::controllerEvent(channel, number, value);
}

// A registered parameter written in full on a channel (1..16).
juce::MidiBuffer rpn(int channel, int number, int value)
{
    return events({ { controller(channel, 101, 0), 0 }, { controller(channel, 100, number), 0 },
                    { controller(channel, 6, value), 0 }, { controller(channel, 101, 127), 0 },
                    { controller(channel, 100, 127), 0 } });
}

juce::MemoryBlock stateOf(KelvatroProcessor& p)
{
    juce::MemoryBlock data;
    p.getStateInformation(data);
    return data;
}

// A fresh instrument opened on the state, one block played.
std::unique_ptr<PlayedProcessor> reopened(const juce::MemoryBlock& data)
{
    auto q = std::make_unique<PlayedProcessor>();
    q->processor->setStateInformation(data.getData(), static_cast<int>(data.getSize()));
    q->block(64);
    return q;
}

const kel::midi::MpeZones& zonesOf(const PlayedProcessor& p) { return p.processor->synth.mpeInput().zones(); }

juce::String stateAttribute(const juce::MemoryBlock& data, const char* name)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary(data.getData(), static_cast<int>(data.getSize()));
    return xml == nullptr ? juce::String() : xml->getStringAttribute(name);
}

} // namespace

TEST(ProcessorMpeState, ZonesAndRangesSetByTheControllerSurviveSavingAndReopening)
{
    struct Case
    {
        const char* what;
        bool mpeSwitch;
        std::vector<juce::MidiBuffer> played;
        const char* zones; // as the state's text, "" for none kept
    };
    const std::vector<Case> cases {
        { "the switch alone", true, {}, "" },
        { "nothing", false, {}, "" },
        { "an upper zone of 5 and a member range of 12", false, { rpn(16, 6, 5), rpn(14, 0, 12) },
          "lower 0 48:0 2:0 upper 5 12:0 2:0" },
        { "both zones, a master range of 7", true, { rpn(1, 6, 6), rpn(16, 6, 3), rpn(1, 0, 7) },
          "lower 6 48:0 7:0 upper 3 48:0 2:0" },
        { "the switch's zone ended by a count of 0", true, { rpn(1, 6, 0) }, "lower 0 48:0 2:0 upper 0 48:0 2:0" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PlayedProcessor p;
        p.set("mpe", c.mpeSwitch ? 1.0f : 0.0f);
        for (const auto& midi : c.played)
            p.block(64, midi);
        p.block(64);
        const kel::midi::MpeZones played = zonesOf(p);

        const auto data = stateOf(*p.processor);
        EXPECT_EQ(stateAttribute(data, "mpeZones"), juce::String(c.zones));
        const auto q = reopened(data);
        EXPECT_TRUE(kel::midi::sameZones(zonesOf(*q), played)) << kel::midi::writeZones(zonesOf(*q));

        // A sound change, and the host preparing the instrument again, keep them.
        q->processor->loadFactorySound(7, false);
        q->processor->prepareToPlay(44100.0, 256);
        q->block(64);
        EXPECT_TRUE(kel::midi::sameZones(zonesOf(*q), played)) << kel::midi::writeZones(zonesOf(*q));
    }
}

TEST(ProcessorMpeState, AStateWithoutZonesOrWithUnreadableOnesPlaysTheSwitchsZones)
{
    PlayedProcessor saver;
    saver.set("mpe", 1.0f);
    const auto plain = stateOf(*saver.processor);
    saver.block(64, rpn(16, 6, 4));
    auto broken = juce::AudioProcessor::getXmlFromBinary(stateOf(*saver.processor).getData(),
                                                         static_cast<int>(stateOf(*saver.processor).getSize()));
    ASSERT_NE(broken, nullptr);
    broken->setAttribute("mpeZones", "lower 15 48:0 2:0 upper 9 48:0 2:0"); // overlapping
    juce::MemoryBlock brokenState;
    const juce::MemoryBlock& brokenRef = brokenState;
    juce::AudioProcessor::copyXmlToBinary(*broken, brokenState);

    for (const juce::MemoryBlock* data : { &plain, &brokenRef })
    {
        // The instrument played an upper zone of its own before the session opened.
        PlayedProcessor p;
        p.block(64, rpn(16, 6, 2));
        p.processor->setStateInformation(data->getData(), static_cast<int>(data->getSize()));
        p.block(64);
        EXPECT_TRUE(kel::midi::sameZones(zonesOf(p), kel::midi::zonesOfSwitch(true))) << kel::midi::writeZones(zonesOf(p));
    }
}

TEST(ProcessorMpeState, ASessionsSwitchZonesFollowASwitchTurnedBeforeTheBlockPlaysThem)
{
    // Saved with the switch on and no zones of the controller's: it plays
    // whatever the switch gives. The switch turns off after the session
    // opened and before a block played it.
    for (const bool switchAtSave : { true, false })
    {
        SCOPED_TRACE(switchAtSave ? "saved with the switch on" : "saved with the switch off");
        PlayedProcessor saver;
        saver.set("mpe", switchAtSave ? 1.0f : 0.0f);
        saver.block(64);
        const auto data = stateOf(*saver.processor);
        ASSERT_EQ(stateAttribute(data, "mpeZones"), juce::String());

        PlayedProcessor p;
        p.processor->setStateInformation(data.getData(), static_cast<int>(data.getSize()));
        p.set("mpe", switchAtSave ? 0.0f : 1.0f);
        p.block(64);
        EXPECT_TRUE(kel::midi::sameZones(zonesOf(p), kel::midi::zonesOfSwitch(!switchAtSave)))
            << kel::midi::writeZones(zonesOf(p));
        // ... and nothing in the next state claims zones the controller set.
        EXPECT_EQ(stateAttribute(stateOf(*p.processor), "mpeZones"), juce::String());
    }
}

TEST(ProcessorMpeState, TheStateNeverReadsOneBlocksZonesWithAnothersSwitch)
{
    // The audio thread plays the switch's own zones while the switch turns
    // every block; a state saved at any moment has no zones of the
    // controller's to keep.
    MpeZonesExchange exchange;
    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 };
    std::thread audio([&] {
        for (int b = 0; !done.load(); ++b)
        {
            exchange.played(kel::midi::zonesOfSwitch(b % 2 == 0), b % 2 == 0);
            blocks.store(b + 1);
        }
    });
    while (blocks.load() < 100)
        std::this_thread::yield();
    int claimed = 0;
    for (int i = 0; i < 200000; ++i)
        if (kel::midi::MpeZones zones; exchange.setByController(zones))
            ++claimed;
    done.store(true);
    audio.join();
    EXPECT_EQ(claimed, 0);
}
