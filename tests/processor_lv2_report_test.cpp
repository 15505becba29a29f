// Which plug-in formats hear of every parameter value when the host prepares
// the instance and after it restores a state. An LV2 host learns values only
// from these messages; other hosts read the values themselves and would take
// the messages as edits (a project marked as changed, automation written).

#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace
{

// Counts the parameter change messages per parameter index.
struct ChangeCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor* p, int index, float value) override
    {
        ++messages[index];
        EXPECT_FLOAT_EQ(value, p->getParameters()[index]->getValue());
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    std::map<int, int> messages;
};

std::unique_ptr<KelvatroProcessor> processorFor(juce::AudioProcessor::WrapperType type)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin(type);
    auto processor = std::make_unique<KelvatroProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

} // namespace

TEST(ProcessorLv2Report, OnlyLv2HearsEveryValueAtPreparationAndRestore)
{
    struct Case
    {
        juce::AudioProcessor::WrapperType type;
        const char* name;
        int messagesPerParameter;
    };
    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_LV2, "LV2", 1 },
        { juce::AudioProcessor::wrapperType_VST3, "VST3", 0 },
        { juce::AudioProcessor::wrapperType_Standalone, "standalone", 0 },
        { juce::AudioProcessor::wrapperType_Undefined, "tools and tests", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto processor = processorFor(c.type);
        ASSERT_EQ(processor->wrapperType, c.type);
        const int count = processor->getParameters().size();

        // A state equal to the current sound: restoring it changes no value, so
        // any message comes from the report alone.
        juce::MemoryBlock state;
        processor->getStateInformation(state);

        ChangeCounter counter;
        processor->addListener(&counter);
        const auto expectEveryParameterHeard = [&](const char* when) {
            SCOPED_TRACE(when);
            int heard = 0;
            for (int i = 0; i < count; ++i)
                heard += counter.messages[i] == c.messagesPerParameter ? 1 : 0;
            EXPECT_EQ(heard, count);
            counter.messages.clear();
        };

        processor->prepareToPlay(48000.0, 256);
        expectEveryParameterHeard("prepared");
        processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        expectEveryParameterHeard("restored");

        // A rejected state restores nothing and reports nothing.
        const char garbage[] = "not a stored sound";
        processor->setStateInformation(garbage, static_cast<int>(sizeof(garbage)));
        EXPECT_TRUE(counter.messages.empty());

        processor->removeListener(&counter);
    }
}
