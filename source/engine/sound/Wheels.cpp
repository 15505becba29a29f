#include "Wheels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Clamp.h"
#include "Hash.h"
#include "MathKernels.h"

namespace kel::sound
{

const std::array<const char*, wheelDestinationCount> pitchDestinations {
    "Pitch", "Galaxy X", "Galaxy Y", "Alien", "Tone", "Weirdness", "FX Flood"
};

const std::array<const char*, wheelDestinationCount> modDestinations {
    "Galaxy Growth", "Galaxy Orbit", "Alien", "Tone", "Weirdness", "FX Flood", "Vibrato"
};

namespace
{

using dsp::math::twoPiF;

inline void addClamped(float& field, float amount) noexcept { field = dsp::clamp01(field + amount); }

// Resonator, shatter, halo and echo space together.
void flood(Controls& c, float amount) noexcept
{
    addClamped(c.resonator, 0.6f * amount);
    addClamped(c.shatter, 0.6f * amount);
    addClamped(c.space, 0.5f * amount);
    addClamped(c.halo, 0.5f * amount);
}

void applyPitchRoute(Controls& c, float P) noexcept
{
    switch (c.pitchRoute)
    {
        case 1: addClamped(c.x, 0.5f * P); break;
        case 2: addClamped(c.y, 0.5f * P); break;
        case 3: addClamped(c.alien, 0.65f * P); break;
        case 4: addClamped(c.matter, 0.65f * P); break;
        case 5: addClamped(c.weird, 0.75f * P); break;
        case 6: flood(c, P); break;
        default: break; // 0 bends the notes instead; anything else does nothing
    }
}

// Places the galaxy point at a fraction r of the usable radius in direction theta.
void placeOnGalaxy(Controls& c, float theta, float r) noexcept
{
    c.x = 0.5f + dsp::math::cos(theta) * r * galaxyRim;
    c.y = 0.5f + dsp::math::sin(theta) * r * galaxyRim;
}

void applyModRoute(Controls& c, float M) noexcept
{
    const float dx = c.x - 0.5f;
    const float dy = c.y - 0.5f;
    switch (c.modRoute)
    {
        case 0:
        {
            const float r = std::min(std::sqrt(dx * dx + dy * dy) / galaxyRim, 1.0f);
            // At the centre there is no ray to grow along: use the seed's own direction.
            const float theta = r < 0.01f
                                    ? dsp::unitHash(static_cast<std::uint32_t>(c.seed), 32u, 5u) * twoPiF
                                    : dsp::math::atan2(dy, dx);
            placeOnGalaxy(c, theta, r + (1.0f - r) * M);
            break;
        }
        case 1:
        {
            const float r = std::max(std::min(std::sqrt(dx * dx + dy * dy) / galaxyRim, 1.0f), 0.15f);
            placeOnGalaxy(c, dsp::math::atan2(dy, dx) + M * twoPiF, r);
            break;
        }
        case 2: addClamped(c.alien, 0.8f * M); break;
        case 3: addClamped(c.matter, 0.8f * M); break;
        case 4: addClamped(c.weird, M); break;
        case 5: flood(c, M); break;
        case 6: addClamped(c.vibrato, M); break;
        default: break;
    }
}

} // namespace

Controls applyWheels(Controls c, float pitchWheel, float modWheel) noexcept
{
    const float P = std::min(std::max(pitchWheel, -1.0f), 1.0f) * c.pitchDepth;
    const float M = dsp::clamp01(modWheel) * c.modDepth;

    // A wheel at rest leaves the record exactly as it was, whatever the routing.
    if (P != 0.0f)
        applyPitchRoute(c, P);
    if (M != 0.0f)
        applyModRoute(c, M);
    return c;
}

} // namespace kel::sound
