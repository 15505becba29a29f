#include "ParameterTable.h"

namespace kel::sound
{

const char* chordText(int value) noexcept
{
    static constexpr std::array<const char*, chordCount + 1> texts { "Off", "Minor", "Suspended", "Dominant 7" };
    return texts[static_cast<std::size_t>(value)];
}

const char* patternText(int value) noexcept
{
    return value == 0 ? "Off" : patterns[static_cast<std::size_t>(value - 1)].name;
}

const char* pitchRouteText(int value) noexcept
{
    return pitchDestinations[static_cast<std::size_t>(value)];
}

const char* modRouteText(int value) noexcept
{
    return modDestinations[static_cast<std::size_t>(value)];
}

const char* expressionRouteText(int value) noexcept
{
    return expressionDestinations[static_cast<std::size_t>(value)];
}

} // namespace kel::sound
