#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>

#include "Controls.h"
#include "Engine.h"
#include "PatternPlayer.h"
#include "FactorySounds.h"

namespace
{

constexpr double benchRate = 48000.0;

std::unique_ptr<kel::synth::Engine> preparedEngine(int sound)
{
    auto engine = std::make_unique<kel::synth::Engine>();
    engine->prepare(benchRate);
    engine->prepareEffects(benchRate);
    engine->resetSound();
    engine->snap(kel::sound::factorySoundControls(sound));
    return engine;
}

} // namespace

// One voice stepped alone through the one-voice path (glide, then render),
// the way tests drive it: a whole lane group for a single voice. Sound 0:
// plain; 48 "Neural Acid": acid ladder on; 83 "Psy Circuit": acid, chord
// oscillators and weirdness.
static void BM_VoiceSample(benchmark::State& state)
{
    auto engine = preparedEngine(static_cast<int>(state.range(0)));
    const int v = engine->startNote(45, 1, 0.8f);
    const kel::sound::Controls w = engine->liveControls();
    for (int i = 0; i < 2000; ++i) // past the attack
    {
        engine->glide(w);
        engine->renderVoice(v);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(engine->renderVoice(v));
}
BENCHMARK(BM_VoiceSample)->Arg(0)->Arg(48)->Arg(83)->ArgNames({ "sound" });

// `notes` held notes of one sound for one second at 48 kHz through the
// engine's own segment loop (control glide, pattern, voices side by side,
// panning, effects chain, output saturation) in 256-sample segments.
// "realtime" is seconds of audio per second of one core; "ns_per_voice" the
// cost of one voice for one output sample, everything included.
static void heldNotes(benchmark::State& state, int sound, int notes)
{
    auto engine = preparedEngine(sound);
    for (int i = 0; i < notes; ++i)
    {
        engine->restartFreeClockIfIdle();
        engine->startNote(36 + 2 * i, 1, 0.8f);
    }
    const kel::sound::Controls w = engine->liveControls();
    constexpr int segment = 256;
    const int segments = static_cast<int>(benchRate) / segment;
    std::array<float, segment> left {};
    std::array<float, segment> right {};
    for (auto _ : state)
    {
        for (int i = 0; i < segments; ++i)
        {
            engine->setupClock(kel::player::HostPosition {}, 0, segment, benchRate, w);
            engine->renderSegment(w, left.data(), right.data(), segment);
        }
        benchmark::DoNotOptimize(left.data());
    }
    const double samples = static_cast<double>(segments * segment);
    state.counters["realtime"] = benchmark::Counter(samples / benchRate, benchmark::Counter::kIsIterationInvariantRate);
    if (notes > 0)
        state.counters["ns_per_voice"] = benchmark::Counter(
            samples * notes * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Every factory sound with twelve held notes; the benchmark program's main
// sums them up (min, median, max and the slowest three).
static void BM_TwelveVoices(benchmark::State& state)
{
    heldNotes(state, static_cast<int>(state.range(0)), 12);
}
BENCHMARK(BM_TwelveVoices)->DenseRange(0, kel::sound::factorySoundCount - 1)->ArgNames({ "sound" })->Unit(benchmark::kMillisecond);

// One held note: the cost of a voice when the lanes are mostly empty.
static void BM_OneVoice(benchmark::State& state)
{
    heldNotes(state, 48, 1);
}
BENCHMARK(BM_OneVoice)->Unit(benchmark::kMillisecond);

// No notes: glide, effects tails and output saturation only.
static void BM_Idle(benchmark::State& state)
{
    heldNotes(state, 48, 0);
}
BENCHMARK(BM_Idle)->Unit(benchmark::kMillisecond);
