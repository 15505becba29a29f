#pragma once

#include <array>

#include "Controls.h"

namespace kel::sound
{

// Where a note's own pressure and timbre act. Each acts on its note alone,
// so the destinations are what a voice can change for itself every sample:
// its level, its brightness and its drive.
enum class ExpressionDestination
{
    level, // louder, up to twice at full depth
    tone,  // brighter above the centre, darker below it
    alien  // driven harder into the voice's saturation
};

constexpr int expressionDestinationCount = 3;

// Their names; index = Controls::pressureRoute / Controls::timbreRoute.
extern const std::array<const char*, expressionDestinationCount> expressionDestinations;

// How much one unit of a note's pressure (0..1) and of its timbre (-1..1,
// 0 at the centre) moves each destination: the depth where the route points,
// 0 elsewhere.
struct ExpressionDepths
{
    std::array<float, expressionDestinationCount> pressure {};
    std::array<float, expressionDestinationCount> timbre {};

    static ExpressionDepths of(int pressureRoute, float pressureDepth, int timbreRoute, float timbreDepth) noexcept;
    float pressureTo(ExpressionDestination d) const noexcept { return pressure[static_cast<std::size_t>(d)]; }
    float timbreTo(ExpressionDestination d) const noexcept { return timbre[static_cast<std::size_t>(d)]; }
};

} // namespace kel::sound
