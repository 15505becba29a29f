#pragma once

#include <array>

namespace kel
{

struct Controls;

constexpr int geneCount = 24;
using Genome = std::array<float, geneCount>;

// Base gene values of the eight galaxy sectors / first eight factory categories.
extern const std::array<Genome, 8> profiles;

// The core of one profile (0..7) for one constellation seed.
Genome makeCore(int profile, int seed) noexcept;

// The genome actually played for a record: its genes pulled towards the cores
// of the galaxy sector it stands in. Pure; allocates nothing.
Genome genome(const Controls& c) noexcept;

} // namespace kel
