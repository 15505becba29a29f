#pragma once

#include "RenderOptions.h"

#include <juce_core/juce_core.h>

class KelvatroProcessor;

namespace kelrender
{

// Puts the tuning of --scale and --keyboard-map into the processor, each file
// read as every input is (a regular file of at most 1 MiB). Returns one line
// naming the file (as given) and the line at fault, or empty on success; a
// refused pair leaves the processor's tuning as it was.
juce::String loadTuning(KelvatroProcessor& processor, const RenderOptions& options);

} // namespace kelrender
