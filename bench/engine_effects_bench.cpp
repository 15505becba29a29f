#include <benchmark/benchmark.h>

#include <cstdint>

#include "Controls.h"
#include "Effects.h"
#include "Genome.h"
#include "Hash.h"

// One output sample through the whole chain with every stage turned up, so
// shatter renews its held sample now and then and every line is read and written.
static void BM_EffectsProcess(benchmark::State& state)
{
    kel::fx::Effects fx;
    fx.prepare(48000.0);
    kel::sound::Controls c;
    c.shatter = 0.6f;
    c.resonator = 1.0f;
    c.space = 1.0f;
    c.halo = 1.0f;
    c.motion = 0.7f;
    const kel::sound::Genome g = kel::sound::makeCore(4, 7);

    float in[256];
    for (std::uint32_t i = 0; i < 256; ++i)
        in[i] = kel::dsp::unitHash(11, 1, i) * 1.6f - 0.8f;

    std::uint32_t n = 0;
    for (auto _ : state)
    {
        const float x = in[n++ & 255u];
        benchmark::DoNotOptimize(fx.process(x, -x, c, g));
    }
}
BENCHMARK(BM_EffectsProcess);
