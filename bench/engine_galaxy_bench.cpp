// The instrument the way musicians play it: twelve held notes of "Neural
// Acid" through the whole Synth (controls, glide, genome, voices, effects),
// one minute of audio per run, every block timed on its own.
//   moving: 64-sample blocks, the galaxy's x and y going round a circle once
//           per second (a new position every block)
//   still:  256-sample blocks, the galaxy where the sound put it
// "realtime" is seconds of audio per second of one core; "longest" and
// "median" are the slowest and the median single block as a fraction of its
// deadline (the block's own duration): 1 means the block took as long as it
// plays. Blocks are timed in this thread's CPU time, as the LV2 benchmark
// host does, so that another program taking the core does not show as ours.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include "FactorySounds.h"
#include "Synth.h"

namespace
{

constexpr double benchRate = 48000.0;
constexpr int neuralAcid = 48;
constexpr int notes = 12;
constexpr int seconds = 60;

double threadSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void galaxyRun(benchmark::State& state, int block, bool moving)
{
    const kel::sound::Controls sound = kel::sound::factorySoundControls(neuralAcid);
    auto synth = std::make_unique<kel::synth::Synth>();
    synth->prepare(benchRate, sound);
    synth->beginBlock(sound, kel::synth::BlockRequests {}, kel::player::HostPosition {}, block);
    for (int i = 0; i < notes; ++i)
    {
        const std::uint8_t on[3] = { 0x90, static_cast<std::uint8_t>(36 + 2 * i), 100 };
        synth->handleMidi(on, 3, 0);
    }
    std::vector<float> left(static_cast<std::size_t>(block));
    std::vector<float> right(static_cast<std::size_t>(block));
    const int blocks = static_cast<int>(seconds * benchRate) / block;
    std::vector<double> took(static_cast<std::size_t>(blocks));
    const double deadline = block / benchRate;
    const double twoPi = 6.283185307179586;
    kel::sound::Controls c = sound;
    long long sample = 0;
    for (auto _ : state)
    {
        for (int b = 0; b < blocks; ++b)
        {
            if (moving)
            {
                const double turn = twoPi * static_cast<double>(sample) / benchRate; // once per second
                c.x = static_cast<float>(0.5 + 0.35 * std::cos(turn));
                c.y = static_cast<float>(0.5 + 0.35 * std::sin(turn));
            }
            const double start = threadSeconds();
            synth->beginBlock(c, kel::synth::BlockRequests {}, kel::player::HostPosition {}, block);
            synth->render(left.data(), right.data(), block);
            took[static_cast<std::size_t>(b)] = threadSeconds() - start;
            sample += block;
        }
        benchmark::DoNotOptimize(left.data());
    }
    std::sort(took.begin(), took.end());
    state.counters["realtime"] =
        benchmark::Counter(static_cast<double>(blocks) * deadline, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["longest"] = took.back() / deadline;
    state.counters["median"] = took[took.size() / 2] / deadline;
}

} // namespace

static void BM_GalaxyMoving64(benchmark::State& state)
{
    galaxyRun(state, 64, true);
}
BENCHMARK(BM_GalaxyMoving64)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_GalaxyStill256(benchmark::State& state)
{
    galaxyRun(state, 256, false);
}
BENCHMARK(BM_GalaxyStill256)->Iterations(1)->Unit(benchmark::kMillisecond);
