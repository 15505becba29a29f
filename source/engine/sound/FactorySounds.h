#pragma once

#include <array>

#include "Controls.h"

namespace kel::sound
{

// One factory sound: what the browser and the host's program list show, and
// the constellation seed its record is generated from.
struct FactorySound
{
    const char* name;
    const char* category;
    const char* description;
    int seed;
};

constexpr int factorySoundCount = 96;
constexpr int categoryCount = 11;

// The factory sounds, ordered by category: six each for categories 0 to 7,
// sixteen each for categories 8 to 10.
extern const std::array<FactorySound, factorySoundCount> factorySounds;

// The category names, spelled exactly as the factory sounds' category fields.
extern const std::array<const char*, categoryCount> categories;

// The complete record of factory sound `index`, generated from its seed.
// Indices below 0 give sound 0, above 95 give sound 95. Pure; allocates nothing.
Controls factorySoundControls(int index) noexcept;

} // namespace kel::sound
