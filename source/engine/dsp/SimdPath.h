#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kel::dsp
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

// The path a request names ("scalar", "ssse3", "sse4", "avx2", "avx512",
// any case), or nothing when it names none.
std::optional<SimdPath> parseSimdPath(std::string_view name) noexcept;

// The path to render with when `request` asks for one (null or empty: no
// request): the requested path when this processor runs it, otherwise the
// fastest it does, with `refusal` saying why the request was not taken.
struct SimdChoice
{
    SimdPath path;
    std::string refusal; // empty when the request was taken or there was none
};
SimdChoice chooseSimdPath(const char* request);

// The environment variable that asks for a path, for measuring one path on a
// machine that has faster ones.
inline constexpr const char* simdPathVariable = "KELVATRO_SIMD";

// The path engines start with: chooseSimdPath of the environment variable,
// read once per process on the first call (a refusal goes to standard error
// then). Call it first from a thread that may write to standard error, not
// from the audio thread.
SimdPath startupSimdPath();

} // namespace kel::dsp
