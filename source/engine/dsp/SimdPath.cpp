#include "SimdPath.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace kel::dsp
{

#if defined(__x86_64__) || defined(__i386__)
namespace
{

// Half-precision conversions: not every compiler's feature check knows them.
bool hasF16c() noexcept
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) != 0 && (c & bit_F16C) != 0;
}

} // namespace
#endif

bool cpuSupports(SimdPath path) noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    // The feature sets match what each path is compiled for.
    switch (path)
    {
        case SimdPath::scalar:
            return true;
        case SimdPath::ssse3:
            return __builtin_cpu_supports("ssse3");
        case SimdPath::sse4:
            return cpuSupports(SimdPath::ssse3) && __builtin_cpu_supports("sse4.1")
                   && __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("pclmul")
                   && __builtin_cpu_supports("aes");
        case SimdPath::avx2:
            return cpuSupports(SimdPath::sse4) && __builtin_cpu_supports("avx") && __builtin_cpu_supports("avx2")
                   && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2")
                   && __builtin_cpu_supports("fma") && hasF16c();
        case SimdPath::avx512:
            return cpuSupports(SimdPath::avx2) && __builtin_cpu_supports("avx512f")
                   && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq")
                   && __builtin_cpu_supports("avx512bw");
    }
    return false;
#else
    return path == SimdPath::scalar;
#endif
}

SimdPath fastestSimdPath() noexcept
{
    for (SimdPath p : { SimdPath::avx512, SimdPath::avx2, SimdPath::sse4, SimdPath::ssse3 })
        if (cpuSupports(p))
            return p;
    return SimdPath::scalar;
}

const char* simdPathName(SimdPath path) noexcept
{
    switch (path)
    {
        case SimdPath::scalar: return "scalar";
        case SimdPath::ssse3: return "SSSE3";
        case SimdPath::sse4: return "SSE4";
        case SimdPath::avx2: return "AVX2";
        case SimdPath::avx512: return "AVX-512";
    }
    return "unknown";
}

std::optional<SimdPath> parseSimdPath(std::string_view name) noexcept
{
    static constexpr std::pair<const char*, SimdPath> names[] = {
        { "scalar", SimdPath::scalar }, { "ssse3", SimdPath::ssse3 }, { "sse4", SimdPath::sse4 },
        { "avx2", SimdPath::avx2 },     { "avx512", SimdPath::avx512 },
    };
    for (const auto& [known, path] : names)
    {
        const std::string_view k(known);
        if (k.size() == name.size()
            && std::equal(k.begin(), k.end(), name.begin(), [](char a, char b) {
                   return a == std::tolower(static_cast<unsigned char>(b));
               }))
            return path;
    }
    return std::nullopt;
}

SimdChoice chooseSimdPath(const char* request)
{
    const SimdPath fastest = fastestSimdPath();
    if (request == nullptr || *request == '\0')
        return { fastest, {} };
    const std::string asked(request);
    const std::optional<SimdPath> path = parseSimdPath(asked);
    if (!path)
        return { fastest, std::string(simdPathVariable) + "=" + asked
                              + " names no SIMD path (scalar, ssse3, sse4, avx2, avx512); using "
                              + simdPathName(fastest) };
    if (!cpuSupports(*path))
        return { fastest, std::string(simdPathVariable) + "=" + asked + ": this processor has no "
                              + simdPathName(*path) + "; using " + simdPathName(fastest) };
    return { *path, {} };
}

SimdPath startupSimdPath()
{
    static const SimdPath path = [] {
        const SimdChoice choice = chooseSimdPath(std::getenv(simdPathVariable));
        if (!choice.refusal.empty())
            std::fprintf(stderr, "KELVATRO: %s\n", choice.refusal.c_str());
        return choice.path;
    }();
    return path;
}

} // namespace kel::dsp
