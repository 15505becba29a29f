#include "Expression.h"

namespace kel::sound
{

const std::array<const char*, expressionDestinationCount> expressionDestinations { "Level", "Tone", "Alien" };

ExpressionDepths ExpressionDepths::of(int pressureRoute, float pressureDepth, int timbreRoute, float timbreDepth) noexcept
{
    ExpressionDepths d;
    if (pressureRoute >= 0 && pressureRoute < expressionDestinationCount)
        d.pressure[static_cast<std::size_t>(pressureRoute)] = pressureDepth;
    if (timbreRoute >= 0 && timbreRoute < expressionDestinationCount)
        d.timbre[static_cast<std::size_t>(timbreRoute)] = timbreDepth;
    return d;
}

} // namespace kel::sound
