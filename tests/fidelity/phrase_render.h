#pragma once

#include <vector>

// One phrase through the current engine, built twice: once with the engine's
// own math kernels (renderFast) and once with a test build of the engine that
// calls the C library instead (renderExact).
namespace fidelity
{

constexpr double sampleRate = 48000.0;

struct Take
{
    std::vector<float> left;
    std::vector<float> right;
};

// A four-note chord of factory sound `sound`, held for 1.2 s and released for
// 0.4 s, with the sound's pattern on a free clock, in 256-sample segments.
// Weirdness is limited to `maxWeird`.
Take renderFast(int sound, float maxWeird);
Take renderExact(int sound, float maxWeird);

} // namespace fidelity
