#pragma once

#include "RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

class KelvatroProcessor;

namespace kelrender
{

// Puts the chosen sound into the processor: a factory sound by index or name,
// a sound file, a host state blob, or nothing for the start-up sound. Returns
// an error naming the file and what is wrong, or empty on success.
juce::String loadSound(KelvatroProcessor& processor, const RenderOptions& options);

// Restores a host state blob and reports whether the processor took it. The
// file is read and its XML checked the way the processor checks a host's
// state (size, well-formedness, nesting) before the processor sees it. The
// processor ignores a state it rejects, so acceptance is read from the
// parameter values: a state that leaves them as they were is applied once more
// after one value has been moved, and was taken only if it moves it back.
juce::String loadState(juce::AudioProcessor& processor, const juce::File& file);

// The sound that plays, as the summary names it: "factory sound 48 Neural
// Acid", "sound file mine.kelvatro" or "state FILE (NAME)".
juce::String soundDescription(KelvatroProcessor& processor, const RenderOptions& options);

// One line per factory sound: index, name, category and description.
juce::String soundList();

// All parameter values in real units, in parameter order.
juce::Array<float> parameterValues(juce::AudioProcessor& processor);

} // namespace kelrender
