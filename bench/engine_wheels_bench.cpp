#include <benchmark/benchmark.h>

#include "Controls.h"
#include "FactorySounds.h"
#include "Wheels.h"

// applyWheels runs on the audio thread once per block and again after every MIDI event.
static void BM_ApplyWheels(benchmark::State& state)
{
    kel::sound::Controls c;
    c.x = 0.7f;
    c.y = 0.35f;
    c.pitchRoute = 6;
    c.modRoute = static_cast<int>(state.range(0));
    float mod = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(kel::sound::applyWheels(c, 0.3f, mod));
        mod = mod > 0.99f ? 0.01f : mod + 0.001f;
    }
}
BENCHMARK(BM_ApplyWheels)->Arg(0)->Arg(1)->Arg(5)->ArgNames({ "modRoute" });

// factorySoundControls runs when a factory sound is loaded.
static void BM_FactorySoundControls(benchmark::State& state)
{
    int index = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(kel::sound::factorySoundControls(index));
        index = (index + 1) % kel::sound::factorySoundCount;
    }
}
BENCHMARK(BM_FactorySoundControls);
