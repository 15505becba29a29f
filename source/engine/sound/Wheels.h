#pragma once

#include <array>

#include "Controls.h"

namespace kel::sound
{

constexpr int wheelDestinationCount = 7;

// Where the pitch wheel can be routed; index = Controls::pitchRoute.
extern const std::array<const char*, wheelDestinationCount> pitchDestinations;

// Where the mod wheel can be routed; index = Controls::modRoute.
extern const std::array<const char*, wheelDestinationCount> modDestinations;

// The record as the two wheels bend it. pitchWheel runs from -1 to +1 and
// modWheel from 0 to 1 (both clamped). Only x, y, matter, alien, space,
// resonator, shatter, halo, weird and vibrato can change; the pitch wheel acts
// first, then the mod wheel on what the pitch wheel left. Pure; allocates nothing.
Controls applyWheels(Controls c, float pitchWheel, float modWheel) noexcept;

} // namespace kel::sound
