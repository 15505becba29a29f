#include "processor_fixture.h"
#include "processor_host_events.h"

#include "FactorySounds.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(ProcessorPrograms, NinetySixFactorySoundsWithTheirNames)
{
    KelvatroProcessor p;
    ASSERT_EQ(p.getNumPrograms(), 96);
    for (int i = 0; i < 96; ++i)
        EXPECT_EQ(p.getProgramName(i), juce::String(kel::sound::factorySounds[static_cast<size_t>(i)].name));
    EXPECT_EQ(p.getProgramName(-4), p.getProgramName(0));
    EXPECT_EQ(p.getProgramName(500), p.getProgramName(95));
    EXPECT_EQ(p.getCurrentProgram(), 48);
}

TEST(ProcessorPrograms, FactoryLoadClampsIndexWritesEngineAndKeepsGain)
{
    struct Case
    {
        int requested;
        int loaded;
    };
    for (const Case c : { Case { -3, 0 }, Case { 200, 95 }, Case { 12, 12 } })
    {
        SCOPED_TRACE(c.requested);
        PlayedProcessor pp;
        pp.set("gain", 0.2f);
        pp.set("engine", 0.0f);
        pp.processor->loadFactorySound(c.requested, false);
        EXPECT_EQ(pp.get("factory"), static_cast<float>(c.loaded));
        EXPECT_EQ(pp.get("engine"), 1.0f);
        EXPECT_NEAR(pp.get("gain"), 0.2f, 1e-6f);

        const kel::sound::Controls expected = kel::sound::factorySoundControls(c.loaded);
        const kel::sound::Controls got = pp.processor->controls();
        EXPECT_EQ(got.seed, expected.seed);
        EXPECT_EQ(got.pattern, expected.pattern);
        EXPECT_EQ(got.genes, expected.genes); // genes are continuous: stored exactly
    }
}

TEST(ProcessorPrograms, FactoryLoadWritesInOrderWithoutGesturesThenAnnouncesTheProgram)
{
    const std::vector<juce::String> order = concat({
        { "x", "y", "seed", "matter", "alien", "motion", "bloom", "space", "depth", "resonator", "shatter", "halo",
          "engine", "factory" },
        geneIds(),
        { "weird", "acid", "chord", "pattern", "tempo", "sync", "stepGate", "pitchRoute", "modRoute", "bendRange",
          "pitchDepth", "modDepth", "vibrato" },
    });

    PlayedProcessor pp;
    HostEvents host(*pp.processor);
    bool modifiedWhenAnnounced = true;
    host.onProgramChange = [&] { modifiedWhenAnnounced = pp.processor->soundModified.load(); };

    pp.set("matter", 0.9f);
    host.clear();
    pp.processor->loadFactorySound(20, false);
    EXPECT_EQ(host.log, order) << "no gesture, no \"gain\", no program notice without notifyHost";
    EXPECT_FALSE(pp.processor->soundModified.load());

    pp.set("matter", 0.9f);
    host.clear();
    pp.processor->loadFactorySound(21, true);
    EXPECT_EQ(host.log, concat({ order, { "program" } }));
    EXPECT_FALSE(modifiedWhenAnnounced) << "the flag is lowered before the host is told";

    // The host's own program change takes the same way, but the host, which
    // chose the program, gets no notice back.
    host.clear();
    pp.processor->setCurrentProgram(22);
    EXPECT_EQ(host.log, order);
}

TEST(ProcessorPrograms, SetCurrentProgramLoadsAndCapturedSoundsReportProgramZero)
{
    PlayedProcessor pp;
    pp.processor->setCurrentProgram(7);
    EXPECT_EQ(pp.get("factory"), 7.0f);
    EXPECT_EQ(pp.processor->getCurrentProgram(), 7);
    pp.set("factory", -1.0f);
    EXPECT_EQ(pp.processor->getCurrentProgram(), 0);
    pp.processor->changeProgramName(0, "renamed");
    EXPECT_EQ(pp.processor->getProgramName(0), juce::String(kel::sound::factorySounds[0].name));
}

// At the block after a request every parameter reports its value to the
// host once more; nothing changes and nothing is marked as modified.
TEST(ProcessorPrograms, AnnounceReportsEveryValueOnceAtTheNextBlock)
{
    PlayedProcessor pp;
    pp.set("matter", 0.77f);
    pp.block(64);
    HostEvents host(*pp.processor);
    const auto before = pp.processor->parameters.copyState().createXml()->toString();
    pp.processor->soundModified = false;

    pp.processor->announceRequest = true;
    pp.block(64);
    EXPECT_EQ(host.log, host.allIds());
    EXPECT_FALSE(pp.processor->announceRequest.load());
    EXPECT_FALSE(pp.processor->soundModified.load());
    EXPECT_EQ(pp.processor->parameters.copyState().createXml()->toString(), before);

    host.clear();
    pp.block(64);
    EXPECT_TRUE(host.log.empty());
}

TEST(ProcessorPrograms, SoundNameFollowsEngineAndFactory)
{
    PlayedProcessor pp;
    EXPECT_EQ(pp.processor->soundName(), juce::String("Neural Acid"));
    pp.set("factory", -1.0f);
    EXPECT_EQ(pp.processor->soundName(), juce::String("Captured constellation"));
    pp.set("factory", 3.0f);
    pp.set("engine", 0.0f);
    EXPECT_EQ(pp.processor->soundName(), juce::String("Legacy constellation"));
}

// A host that writes "Factory sound" (a generic parameter view, an LV2 host's
// property) gets that factory sound, as from its program list: what the sound
// is named and what plays agree. The processor's own writes of the index (a
// state restore, a capture, a load) load nothing.
TEST(ProcessorPrograms, AHostsWriteOfTheFactoryIndexLoadsThatSoundButRestoresAndCapturesDoNot)
{
    PlayedProcessor pp;
    pp.set("gain", 0.3f);
    pp.set("factory", 12.0f);
    EXPECT_EQ(pp.processor->soundName(), juce::String(kel::sound::factorySounds[12].name));
    EXPECT_EQ(pp.processor->controls().genes, kel::sound::factorySoundControls(12).genes);
    EXPECT_FLOAT_EQ(pp.get("matter"), kel::sound::factorySoundControls(12).matter);
    EXPECT_NEAR(pp.get("gain"), 0.3f, 1e-6f);
    EXPECT_FALSE(pp.processor->soundModified.load());
    EXPECT_FALSE(pp.processor->announceRequest.load()) << "outside LV2 the host heard every value with the load";

    // A tweaked factory sound, saved, survives a restore over another sound.
    pp.set("matter", 0.83f);
    juce::MemoryBlock tweaked;
    pp.processor->getStateInformation(tweaked);
    pp.set("factory", 5.0f);
    pp.processor->setStateInformation(tweaked.getData(), static_cast<int>(tweaked.getSize()));
    EXPECT_EQ(pp.get("factory"), 12.0f);
    EXPECT_FLOAT_EQ(pp.get("matter"), 0.83f);

    // -1 and a capture only say the sound is no longer a factory sound.
    const auto genes = pp.processor->controls().genes;
    pp.set("factory", -1.0f);
    EXPECT_EQ(pp.processor->controls().genes, genes);
    EXPECT_FLOAT_EQ(pp.get("matter"), 0.83f);
    pp.set("factory", 12.0f);
    pp.set("matter", 0.7f);
    ASSERT_TRUE(pp.processor->captureSound());
    EXPECT_EQ(pp.get("factory"), -1.0f);
    EXPECT_FLOAT_EQ(pp.get("matter"), 0.7f);
}

// An LV2 client drops what the plug-in reports while it writes a host's
// value, so the values of the sound the host chose are reported at the next
// block.
TEST(ProcessorPrograms, AnLv2HostsWriteOfTheFactoryIndexReportsTheLoadedValuesAtTheNextBlock)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_LV2);
    PlayedProcessor pp;
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ(pp.processor->wrapperType, juce::AudioProcessor::wrapperType_LV2);
    pp.processor->announceRequest = false;

    pp.set("factory", 30.0f);
    EXPECT_EQ(pp.processor->controls().genes, kel::sound::factorySoundControls(30).genes);
    EXPECT_TRUE(pp.processor->announceRequest.load());
    HostEvents host(*pp.processor);
    pp.block(64);
    EXPECT_EQ(host.log, host.allIds());
}

TEST(ProcessorIdentity, NameMidiTailAndBusLayouts)
{
    KelvatroProcessor p;
    EXPECT_EQ(p.getName(), juce::String("KELVATRO"));
    EXPECT_TRUE(p.acceptsMidi());
    EXPECT_FALSE(p.producesMidi());
    EXPECT_FALSE(p.isMidiEffect());
    EXPECT_EQ(p.getTailLengthSeconds(), 60.0);
    EXPECT_EQ(p.getTotalNumInputChannels(), 0);
    EXPECT_EQ(p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ(p.getBus(false, 0)->getName(), juce::String("Output"));

    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set input;
        Set output;
        bool supported;
    };
    const Case cases[] = {
        { Set::disabled(), Set::stereo(), true },   { Set::disabled(), Set::mono(), true },
        { Set::disabled(), Set::create5point1(), false }, { Set::disabled(), Set::disabled(), false },
        { Set::mono(), Set::stereo(), false },      { Set::stereo(), Set::stereo(), false },
        { Set::disabled(), Set::discreteChannels(4), false },
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        if (!c.input.isDisabled())
            layout.inputBuses.add(c.input);
        layout.outputBuses.add(c.output);
        EXPECT_EQ(p.isBusesLayoutSupported(layout), c.supported)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }
    juce::AudioProcessor::BusesLayout noBuses;
    EXPECT_FALSE(p.isBusesLayoutSupported(noBuses));
}

TEST(ProcessorState, BlobRestoresEveryParameterInAFreshInstance)
{
    PlayedProcessor a;
    a.processor->loadFactorySound(77, false);
    a.set("gain", 0.31f);
    a.set("g3", 0.777f);
    a.set("pattern", 5.0f);
    a.set("sync", 0.0f);
    juce::MemoryBlock blob;
    a.processor->getStateInformation(blob);

    PlayedProcessor b;
    b.processor->setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    for (auto* param : a.processor->getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*>(param)->getParameterID();
        EXPECT_EQ(b.get(id), a.get(id)) << id;
    }
}
