// Choosing the SIMD path by name for measuring: a request the processor runs
// is taken, anything else falls back to the fastest path with a message that
// names the request.

#include <gtest/gtest.h>

#include "SimdPath.h"

namespace
{

using kel::dsp::SimdPath;

TEST(SimdPathChoice, NamesParseInAnyCaseAndNothingElseDoes)
{
    const struct
    {
        const char* name;
        std::optional<SimdPath> path;
    } cases[] = {
        { "scalar", SimdPath::scalar }, { "SSSE3", SimdPath::ssse3 }, { "sse4", SimdPath::sse4 },
        { "Avx2", SimdPath::avx2 },     { "avx512", SimdPath::avx512 }, { "avx-512", std::nullopt },
        { "avx", std::nullopt },        { "avx22", std::nullopt },      { "", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(kel::dsp::parseSimdPath(c.name), c.path) << c.name;
}

TEST(SimdPathChoice, NoRequestTakesTheFastestPath)
{
    for (const char* request : { static_cast<const char*>(nullptr), "" })
    {
        const kel::dsp::SimdChoice choice = kel::dsp::chooseSimdPath(request);
        EXPECT_EQ(choice.path, kel::dsp::fastestSimdPath());
        EXPECT_TRUE(choice.refusal.empty());
    }
}

TEST(SimdPathChoice, EveryPathThisProcessorRunsIsTakenTheOthersAreRefused)
{
    for (SimdPath path : { SimdPath::scalar, SimdPath::ssse3, SimdPath::sse4, SimdPath::avx2, SimdPath::avx512 })
    {
        const std::string name = kel::dsp::simdPathName(path) == std::string("AVX-512") ? "avx512" : kel::dsp::simdPathName(path);
        const kel::dsp::SimdChoice choice = kel::dsp::chooseSimdPath(name.c_str());
        if (kel::dsp::cpuSupports(path))
        {
            EXPECT_EQ(choice.path, path) << name;
            EXPECT_TRUE(choice.refusal.empty()) << name;
        }
        else
        {
            EXPECT_EQ(choice.path, kel::dsp::fastestSimdPath()) << name;
            EXPECT_NE(choice.refusal.find("this processor has no"), std::string::npos) << choice.refusal;
        }
    }
}

TEST(SimdPathChoice, AnUnknownNameIsRefusedWithTheNamesThatWork)
{
    const kel::dsp::SimdChoice choice = kel::dsp::chooseSimdPath("neon");
    EXPECT_EQ(choice.path, kel::dsp::fastestSimdPath());
    EXPECT_NE(choice.refusal.find("KELVATRO_SIMD=neon"), std::string::npos) << choice.refusal;
    EXPECT_NE(choice.refusal.find("avx2"), std::string::npos) << choice.refusal;
}

} // namespace
