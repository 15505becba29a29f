#pragma once

// Placeholder: the stereo effects chain (shatter, resonator, orbit echo, halo)
// is being written; this declares its interface so the engine can own one.

#include <utility>

#include "Controls.h"
#include "Genome.h"

namespace kel
{

class Effects
{
public:
    Effects() = default;
    Effects(const Effects&) = delete;
    Effects& operator=(const Effects&) = delete;

    void prepare(double sampleRate);
    void reset() noexcept;
    std::pair<float, float> process(float left, float right, const Controls& c, const Genome& g) noexcept;
};

} // namespace kel
