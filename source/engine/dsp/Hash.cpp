#include "Hash.h"

namespace kel::dsp
{

float unitHash(std::uint32_t seed, std::uint32_t stream, std::uint32_t index) noexcept
{
    const std::uint32_t state = seed * 747796405u + stream * 2891336453u + index * 277803737u;
    const std::uint32_t w = ((state >> ((state >> 28u) + 4u)) ^ state) * 277803737u;
    const std::uint32_t h = (w >> 22u) ^ w;
    return static_cast<float>(h & 0xFFFFFFu) / 16777215.0f;
}

} // namespace kel::dsp
