#pragma once

#include <algorithm>
#include <cstddef>

namespace kel::fx
{

// The length of an effect's delay line of `seconds` at the rate: never
// shorter than eight samples, so that a group of samples reads everything it
// needs before it writes.
inline std::size_t effectLineLength(double seconds, float sampleRate) noexcept
{
    const auto n = static_cast<std::size_t>(seconds * static_cast<double>(sampleRate));
    return std::max<std::size_t>(n, 8);
}

} // namespace kel::fx
