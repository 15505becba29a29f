#pragma once

#include "PluginProcessor.h"

#include <memory>
#include <vector>

// A prepared processor playing the start-up sound with its held-note pattern
// off (so that held keys sound plainly), and helpers to play MIDI through it
// block by block.
struct PlayedProcessor
{
    explicit PlayedProcessor(double sampleRate = 48000.0, int blockSize = 512)
        : processor(std::make_unique<KelvatroProcessor>())
    {
        set("pattern", 0.0f);
        processor->prepareToPlay(sampleRate, blockSize);
    }

    // Renders one block of n samples with the given events on a bus of
    // `channels` channels and returns the buffer.
    juce::AudioBuffer<float> block(int n, juce::MidiBuffer midi = {}, int channels = 2)
    {
        juce::AudioBuffer<float> buffer(channels, n);
        buffer.clear();
        processor->processBlock(buffer, midi);
        return buffer;
    }

    void set(const juce::String& id, float value)
    {
        auto* p = processor->parameters.getParameter(id);
        p->setValueNotifyingHost(p->convertTo0to1(value));
    }

    float get(const juce::String& id) const
    {
        return processor->parameters.getRawParameterValue(id)->load();
    }

    const kel::synth::Engine& engine() { return processor->engine; }

    std::unique_ptr<KelvatroProcessor> processor;
};

inline juce::MidiBuffer events(std::initializer_list<std::pair<juce::MidiMessage, int>> list)
{
    juce::MidiBuffer midi;
    for (const auto& [message, position] : list)
        midi.addEvent(message, position);
    return midi;
}

inline juce::MidiMessage on(int note, int channel = 1, int velocity = 100)
{
    return juce::MidiMessage::noteOn(channel, note, static_cast<juce::uint8>(velocity));
}

inline juce::MidiMessage off(int note, int channel = 1)
{
    return juce::MidiMessage::noteOff(channel, note);
}

inline juce::MidiMessage cc(int controller, int value, int channel = 1)
{
    return juce::MidiMessage::controllerEvent(channel, controller, value);
}

inline juce::MidiMessage bend(int value, int channel = 1)
{
    return juce::MidiMessage::pitchWheel(channel, value);
}

inline std::vector<float> channelOf(const juce::AudioBuffer<float>& b, int channel)
{
    return std::vector<float>(b.getReadPointer(channel), b.getReadPointer(channel) + b.getNumSamples());
}
