#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

#include "Controls.h"
#include "ParameterTable.h"

// The instrument's parameters as the processor and the window use them: the
// parameter tree with its parameter objects and raw values in table order,
// taken once.
class SoundParameters
{
public:
    explicit SoundParameters(juce::AudioProcessorValueTreeState& tree);

    // The current values as a record; any thread, lock-free. A value that is
    // not a number reads as the record's default.
    kel::sound::Controls controls() const noexcept;

    // The raw value of row `row` of the parameter table; any thread.
    float value(std::size_t row) const noexcept { return raw[row]->load(); }

    // "factory": the index of the factory sound that plays, -1 for any other.
    float factory() const noexcept { return value(static_cast<std::size_t>(kel::sound::parameterIndex("factory"))); }

    // Writes a value in real units through the parameter (clamped, snapped,
    // host notified), as one gesture when `gesture`. Unknown ids are skipped.
    // Allocates nothing.
    void write(juce::StringRef id, float value, bool gesture);
    void writeRow(std::size_t row, float value, bool gesture);

    juce::RangedAudioParameter* parameter(std::size_t row) const noexcept { return objects[row]; }

    juce::AudioProcessorValueTreeState& tree;

private:
    std::array<juce::RangedAudioParameter*, kel::sound::parameterCount> objects {};
    std::array<std::atomic<float>*, kel::sound::parameterCount> raw {};
};
