#pragma once

namespace kel
{

// The instruction sets the voices can render with, from slowest to fastest.
// Every path gives the same bits; the engine takes the fastest one the
// processor and the operating system support.
enum class SimdPath
{
    scalar, // the baseline for any x86-64 processor (one voice at a time in GCC builds)
    ssse3,
    sse4,
    avx2,   // with FMA, BMI2 and F16C
    avx512  // F, VL, DQ and BW
};

// True when this processor (and its operating system) runs `path`.
bool cpuSupports(SimdPath path) noexcept;

// The fastest path this processor supports.
SimdPath fastestSimdPath() noexcept;

const char* simdPathName(SimdPath path) noexcept;

} // namespace kel
