#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The instrument's parameters as the host's parameter objects, one for each
// row of kel::sound::parameterTable, in its fixed order.
juce::AudioProcessorValueTreeState::ParameterLayout layout();
