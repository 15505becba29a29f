#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace kelparams
{

inline constexpr int parameterCount = 52;

// The id of core gene i: "g" followed by i ("g0" to "g23"). A literal, so
// that looking a gene parameter up allocates nothing.
const char* geneId(int gene) noexcept;

} // namespace kelparams

// The 52 automatable parameters of the instrument, in their fixed host order.
juce::AudioProcessorValueTreeState::ParameterLayout layout();
