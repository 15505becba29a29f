#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "Controls.h"
#include "Engine.h"
#include "Presets.h"

namespace
{

constexpr double benchRate = 48000.0;

std::unique_ptr<kel::Engine> preparedEngine(int sound)
{
    auto engine = std::make_unique<kel::Engine>();
    engine->prepare(benchRate);
    engine->effects.prepare(benchRate);
    engine->resetSound();
    engine->snap(kel::presetControls(sound));
    return engine;
}

} // namespace

// One held voice rendering one output sample (both oversampled passes).
// Sound 0: plain; 48 "Neural Acid": acid ladder on; 83 "Psy Circuit": acid,
// chord oscillators and weirdness.
static void BM_VoiceSample(benchmark::State& state)
{
    auto engine = preparedEngine(static_cast<int>(state.range(0)));
    kel::Engine::Voice& v = engine->voices[static_cast<std::size_t>(engine->startNote(45, 1, 0.8f))];
    const kel::Controls w = engine->liveControls;
    for (int i = 0; i < 2000; ++i) // past the attack
    {
        engine->glide(w);
        engine->render(v);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(engine->render(v));
}
BENCHMARK(BM_VoiceSample)->Arg(0)->Arg(48)->Arg(83)->ArgNames({ "sound" });

// Twelve voices of sound 48 for one second at 48 kHz, the way the processor
// runs them: control glide, voices, panning, effects chain and output
// saturation. "realtime" is seconds of audio per second of one core.
static void BM_TwelveVoicesWithEffects(benchmark::State& state)
{
    auto engine = preparedEngine(48);
    for (int i = 0; i < 12; ++i)
        engine->startNote(36 + 2 * i, 1, 0.8f);
    const kel::Controls w = engine->liveControls;
    const int samples = static_cast<int>(benchRate);
    for (auto _ : state)
    {
        float peak = 0.0f;
        for (int i = 0; i < samples; ++i)
        {
            engine->glide(w);
            float left = 0.0f;
            float right = 0.0f;
            for (kel::Engine::Voice& v : engine->voices)
            {
                if (v.note < 0)
                    continue;
                const float s = engine->render(v);
                const float p = std::sin(1.73f * static_cast<float>(v.note) + 5.3f * engine->liveGenome[15]) * 0.33f + 0.5f;
                left += std::sqrt(1.0f - p) * s;
                right += std::sqrt(p) * s;
            }
            const auto out = engine->effects.process(left, right, engine->liveControls, engine->liveGenome);
            const float gain = 1.25f * engine->liveControls.gain;
            peak = std::max(peak, std::abs(std::tanh(gain * out.first)) + std::abs(std::tanh(gain * out.second)));
        }
        benchmark::DoNotOptimize(peak);
    }
    state.counters["realtime"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TwelveVoicesWithEffects)->Unit(benchmark::kMillisecond);
