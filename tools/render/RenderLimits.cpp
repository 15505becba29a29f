#include "RenderLimits.h"

#include <cmath>

namespace kelrender
{

juce::String durationText(double seconds)
{
    if (seconds < 59.95)
        return juce::String(seconds, 1) + " s";

    const auto whole = (juce::int64) std::llround(seconds);
    const auto days = whole / 86400;
    const auto hours = whole / 3600 % 24;
    const auto minutes = whole / 60 % 60;
    const auto rest = whole % 60;
    const auto twoDigits = [](juce::int64 n) { return juce::String(n).paddedLeft('0', 2); };

    if (days > 0)
        return juce::String(days) + (days == 1 ? " day" : " days") + (hours > 0 ? " " + juce::String(hours) + " h" : "");
    if (hours > 0)
        return juce::String(hours) + " h" + (minutes > 0 ? " " + twoDigits(minutes) + " min" : "");
    return juce::String(minutes) + " min" + (rest > 0 ? " " + twoDigits(rest) + " s" : "");
}

juce::String beyondLimitText(double maximumSeconds)
{
    return "beyond the " + durationText(maximumSeconds) + " a render may last (raise the limit with --max-minutes)";
}

} // namespace kelrender
