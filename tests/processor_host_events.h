#pragma once

#include "PluginProcessor.h"

#include <functional>
#include <vector>

// What a host hears from the processor, in the order it hears it: parameter
// values (by id), gesture begins and ends, and program-change notices.
struct HostEvents : juce::AudioProcessorListener
{
    explicit HostEvents(KelvatroProcessor& p) : processor(p) { processor.addListener(this); }
    ~HostEvents() override { processor.removeListener(this); }

    // "id" for a value, "+id" / "-id" for a gesture's begin and end, "program"
    // for a program change.
    std::vector<juce::String> log;
    // Called when the program change is announced, to look at the processor then.
    std::function<void()> onProgramChange;

    void clear() { log.clear(); }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        log.push_back(idOf(index));
    }

    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        log.push_back("+" + idOf(index));
    }

    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        log.push_back("-" + idOf(index));
    }

    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (!details.programChanged)
            return;
        log.push_back("program");
        if (onProgramChange)
            onProgramChange();
    }

    // The ids in the processor's parameter order.
    std::vector<juce::String> allIds() const
    {
        std::vector<juce::String> ids;
        for (int i = 0; i < processor.getParameters().size(); ++i)
            ids.push_back(idOf(i));
        return ids;
    }

    juce::String idOf(int index) const
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*>(processor.getParameters()[index]);
        return p != nullptr ? p->getParameterID() : juce::String("?");
    }

    KelvatroProcessor& processor;
};

// Each id written within its own gesture.
inline std::vector<juce::String> withinGestures(const std::vector<juce::String>& ids)
{
    std::vector<juce::String> out;
    for (const auto& id : ids)
    {
        out.push_back("+" + id);
        out.push_back(id);
        out.push_back("-" + id);
    }
    return out;
}

inline std::vector<juce::String> geneIds()
{
    std::vector<juce::String> ids;
    for (int i = 0; i < 24; ++i)
        ids.push_back("g" + juce::String(i));
    return ids;
}

inline std::vector<juce::String> concat(std::initializer_list<std::vector<juce::String>> parts)
{
    std::vector<juce::String> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}
