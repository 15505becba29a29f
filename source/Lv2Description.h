#pragma once

// What the LV2 wrapper writes into the bundle's description for this
// instrument. The patched wrapper (cmake/juce-plugin-client.patch) declares
// the same three functions for itself.

#include <juce_core/juce_core.h>

// A factory sound's preset label, by its index.
juce::String lv2PresetLabel(int index);
// The group a parameter is listed in.
juce::String lv2ParameterGroup(int parameterIndex);
// Whether a factory preset sets the parameter.
bool lv2PresetSetsParameter(int parameterIndex);
