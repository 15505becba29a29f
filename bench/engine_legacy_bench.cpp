#include <benchmark/benchmark.h>

#include "LegacyEngine.h"

// One output sample of the legacy engine with twelve notes held.
static void BM_LegacyTick(benchmark::State& state)
{
    kel::legacy::Controls c;
    c.x = 0.72f;
    c.y = 0.31f;
    c.seed = 4242;
    c.alien = 0.6f;
    c.matter = 0.7f;
    kel::legacy::Engine e;
    e.prepare(48000.0);
    e.reset();
    e.snap(c);
    for (int n = 0; n < 12; ++n)
        e.noteOn(48 + n * 2, 1, 0.8f);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(e.tick(c));
        c.x = c.x > 0.9f ? 0.1f : c.x + 0.00001f;
    }
}
BENCHMARK(BM_LegacyTick);
