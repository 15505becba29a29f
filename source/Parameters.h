#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace kelparams
{

inline constexpr int parameterCount = 52;

// The id of core gene i: "g" followed by i ("g0" to "g23").
juce::String geneId(int gene);

} // namespace kelparams

// The 52 automatable parameters of the instrument, in their fixed host order.
juce::AudioProcessorValueTreeState::ParameterLayout layout();
