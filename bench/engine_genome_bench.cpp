#include <benchmark/benchmark.h>

#include "Controls.h"
#include "Genome.h"

// kel::sound::genome runs on the audio thread every 32 samples while controls glide.
static void BM_Genome(benchmark::State& state)
{
    kel::sound::Controls c;
    c.x = 0.81f;
    c.y = 0.23f;
    c.weird = state.range(0) != 0 ? 0.7f : 0.0f;
    c.seed = 4242;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(kel::sound::genome(c));
        c.x = c.x > 0.9f ? 0.1f : c.x + 0.0001f;
    }
}
BENCHMARK(BM_Genome)->Arg(0)->Arg(1)->ArgNames({ "weird" });
