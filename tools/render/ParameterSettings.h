#pragma once

#include "PluginProcessor.h"
#include "RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace kelrender
{

// The processor's parameter with this id, or nullptr.
juce::RangedAudioParameter* findParameter(juce::AudioProcessor& processor, const juce::String& id);

// Writes each value in real units the way any parameter change is made:
// converted to the normalised form (clamped and snapped), then set with host
// notification. A value given as text names one of a choice's items (or "on"
// and "off" for a switch), without regard to case. A factory index for
// "factory" loads that factory sound, even the one named now (later settings
// apply on top of it), and -1 marks the sound as not a factory sound.
// A value outside its parameter's range is clamped, with one line in
// `adjusted` saying what was asked and what is used; when strict it is
// refused instead. Returns an error for the first setting that cannot be used
// (an unknown id, with the valid ones listed; text that is neither a number
// nor a choice's item); nothing is written then.
juce::String applySettings(KelvatroProcessor& processor, const std::vector<ParameterSetting>& settings,
                           bool strict = false, juce::StringArray* adjusted = nullptr);

// The current value of a parameter in real units.
float realValue(const juce::RangedAudioParameter& parameter);

// One line per parameter: id, name, range (with step or choices) and default.
juce::String parameterList(juce::AudioProcessor& processor);

// The parameter ids, comma-separated.
juce::String parameterIds(juce::AudioProcessor& processor);

} // namespace kelrender
