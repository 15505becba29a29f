#pragma once

#include <cstdint>

namespace kel::dsp
{

// The one integer hash behind every random-looking value of the instrument:
// the same (seed, stream, index) gives the same float in [0, 1] on every machine.
float unitHash(std::uint32_t seed, std::uint32_t stream, std::uint32_t index) noexcept;

} // namespace kel::dsp
