#pragma once

namespace kel::dsp
{

// Limits v to [0, 1]. NaN becomes 0, so that a stray value cannot poison a
// gliding or feedback state for good; -0 becomes +0.
constexpr float clamp01(float v) noexcept
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

// Limits v to [-1, 1]; NaN becomes 0, as above.
constexpr float clampSigned(float v) noexcept
{
    return v > -1.0f ? (v < 1.0f ? v : 1.0f) : (v <= -1.0f ? -1.0f : 0.0f);
}

} // namespace kel::dsp
