// The engine benchmarks, then a summary of the per-sound table: twelve held
// notes of every factory sound as real-time factors (min, median, max), the
// slowest three, and the two sounds the issue tracker follows; and the moving
// galaxy at small blocks against the still one.
//
// --simd=scalar|ssse3|sse4|avx2|avx512 renders with that path (the same as
// the KELVATRO_SIMD environment variable; a path this processor lacks is
// refused with a message and the fastest one used).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#if defined(__SSE__)
#include <pmmintrin.h>
#endif

#include "Engine.h"
#include "FactorySounds.h"
#include "SimdPath.h"

namespace
{

class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    struct Sound
    {
        int index;
        double realtime;
    };
    // Every repetition's real-time factor, per sound.
    std::map<int, std::vector<double>> runsPerSound;
    // The moving and the still galaxy's real-time factors, per repetition.
    std::map<std::string, std::vector<double>> galaxyRuns;

    // The median repetition of each sound.
    std::vector<Sound> sounds() const
    {
        std::vector<Sound> result;
        for (auto [index, runs] : runsPerSound)
        {
            std::sort(runs.begin(), runs.end());
            result.push_back({ index, runs[runs.size() / 2] });
        }
        return result;
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        const std::string prefix = "BM_TwelveVoices/sound:";
        for (const Run& run : runs)
        {
            const std::string name = run.benchmark_name();
            const auto counter = run.counters.find("realtime");
            if (name.rfind(prefix, 0) == 0 && run.run_type == Run::RT_Iteration && counter != run.counters.end())
                runsPerSound[std::stoi(name.substr(prefix.size()))].push_back(counter->second.value);
            if (name.rfind("BM_Galaxy", 0) == 0 && run.run_type == Run::RT_Iteration && counter != run.counters.end())
                galaxyRuns[name.substr(0, name.find('/'))].push_back(counter->second.value);
        }
    }
};

void printSummary(std::vector<SummaryReporter::Sound> sounds)
{
    if (sounds.empty())
        return;
    std::sort(sounds.begin(), sounds.end(), [](const auto& a, const auto& b) { return a.realtime < b.realtime; });
    const auto name = [](int i) { return kel::sound::factorySounds[static_cast<std::size_t>(i)].name; };
    std::printf("\nTwelve held notes, real-time factor over %zu sounds (SIMD path %s):\n", sounds.size(),
                kel::dsp::simdPathName(kel::dsp::startupSimdPath()));
    std::printf("  min %.1f  median %.1f  max %.1f\n", sounds.front().realtime,
                sounds[sounds.size() / 2].realtime, sounds.back().realtime);
    for (std::size_t i = 0; i < std::min<std::size_t>(3, sounds.size()); ++i)
        std::printf("  slowest %zu: %2d \"%s\" %.1f\n", i + 1, sounds[i].index, name(sounds[i].index),
                    sounds[i].realtime);
    for (const auto& s : sounds)
        if (s.index == 48 || s.index == 83)
            std::printf("  %2d \"%s\" %.1f\n", s.index, name(s.index), s.realtime);
}

double median(std::vector<double> runs)
{
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

void printGalaxy(const std::map<std::string, std::vector<double>>& runs)
{
    const auto moving = runs.find("BM_GalaxyMoving64");
    const auto still = runs.find("BM_GalaxyStill256");
    if (moving == runs.end() || still == runs.end())
        return;
    const double m = median(moving->second);
    const double s = median(still->second);
    std::printf("\nMoving galaxy at 64-sample blocks against still at 256 (SIMD path %s): %.1f x / %.1f x real "
                "time, %.0f %% slower\n",
                kel::dsp::simdPathName(kel::dsp::startupSimdPath()), m, s, 100.0 * (s / m - 1.0));
}

// Takes --simd=NAME out of the arguments into the environment, before any
// engine starts.
void takeSimdOption(int& argc, char** argv)
{
    const char* option = "--simd=";
    int kept = 0;
    for (int i = 0; i < argc; ++i)
    {
        if (i > 0 && std::strncmp(argv[i], option, std::strlen(option)) == 0)
            setenv(kel::dsp::simdPathVariable, argv[i] + std::strlen(option), 1);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
}

} // namespace

int main(int argc, char** argv)
{
    takeSimdOption(argc, argv);
#if defined(__SSE__)
    // Denormals flushed to zero, as the plug-in and the standalone program
    // render (and as most hosts set it): the figures are what a user gets.
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
#endif
    std::printf("SIMD path: %s\n", kel::dsp::simdPathName(kel::dsp::startupSimdPath()));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter.sounds());
    printGalaxy(reporter.galaxyRuns);
    benchmark::Shutdown();
    return 0;
}
