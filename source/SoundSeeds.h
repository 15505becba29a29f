#pragma once

#include "ParameterTable.h"

// The constellation seeds that the sound operations choose. Seeds run from 1 to
// 65535; both rules wrap from 65535 back to 1.
namespace kelsound
{

using kel::sound::maxSeed;

// The seed a captured sound gets: the played seed moved 7919 places on.
constexpr int capturedSeed(int playedSeed) noexcept
{
    return (playedSeed + 7918) % maxSeed + 1;
}

// New stars: a drawn seed (1 to 65535) is used unless it equals the current
// one, in which case the next seed is taken, so the seed always changes.
constexpr int newStarsSeed(int currentSeed, int drawnSeed) noexcept
{
    return drawnSeed == currentSeed ? drawnSeed % maxSeed + 1 : drawnSeed;
}

} // namespace kelsound
