#pragma once

#include <juce_core/juce_core.h>

namespace kelrender
{

// How long a render may last unless the user asks for more (--max-minutes):
// longer than any concert, short enough that a file whose last event lies
// days away is refused before it fills a disk.
constexpr double defaultMaximumMinutes = 360.0;

// A duration as a person reads it: "8.5 s", "3 min 05 s", "6 h", "49 days 17 h".
juce::String durationText(double seconds);

// The end of every message that refuses a render for its length:
// "beyond the 6 h a render may last (raise the limit with --max-minutes)".
juce::String beyondLimitText(double maximumSeconds);

} // namespace kelrender
