#pragma once

#include <array>
#include <cstdint>

namespace kel::sound
{

// One sixteen-step figure of the held-note pattern player.
struct Pattern
{
    const char* name;                // display name, also the "pattern" choice text
    std::array<int, 16> steps;       // semitones above the held note; restStep marks a rest
    std::uint16_t accents;           // bit k set: step k is accented
    std::uint16_t slides;            // bit k set: step k slides into its pitch
    int stepsPerBeat;                // 4 (sixteenths) or 6 (sixteenth triplets)
};

inline constexpr int restStep = -99;
inline constexpr int patternCount = 24;

// The factory figures. The "pattern" control value p selects entry p - 1 for
// p = 1..24; 0 (and anything else) means no pattern.
extern const std::array<Pattern, patternCount> patterns;

// The figure for a "pattern" control value, or nullptr when the value selects none.
const Pattern* findPattern(int patternValue) noexcept;

} // namespace kel::sound
