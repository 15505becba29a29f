#include <benchmark/benchmark.h>

#include "Controls.h"
#include "Engine.h"
#include "PatternPlayer.h"

// The pattern player runs once per output sample; with twelve held keys every
// step trigger touches all of them. Arg 0: free clock, 1: locked to a host.
static void BM_AdvancePattern(benchmark::State& state)
{
    const bool locked = state.range(0) != 0;
    kel::synth::Engine engine;
    kel::sound::Controls w;
    w.pattern = 9;
    w.tempo = 220.0f;
    w.sync = locked;
    engine.prepare(48000.0);
    engine.resetSound();
    for (int k = 0; k < 12; ++k)
        engine.startNote(40 + k, 1, 0.8f);

    constexpr int blockLength = 512;
    constexpr double bpm = 174.0;
    double ppq = 0.0;
    int sample = 0;
    for (auto _ : state)
    {
        if (sample == 0)
        {
            engine.setupClock(kel::player::readHostPosition(bpm, ppq, true), 0, blockLength, 48000.0, w);
            ppq += blockLength * bpm / (60.0 * 48000.0);
        }
        engine.advancePattern(w);
        benchmark::DoNotOptimize(engine.step().trigger);
        sample = sample + 1 == blockLength ? 0 : sample + 1;
    }
}
BENCHMARK(BM_AdvancePattern)->Arg(0)->Arg(1)->ArgNames({ "locked" });
