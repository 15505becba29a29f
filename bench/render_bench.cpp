// The renderer's whole path: the demo phrase played through the processor
// with a factory sound, block by block as kelvatro-render does it, output
// discarded. The "realtime" counter is the real-time factor: seconds of audio
// rendered per second of wall-clock time.

#include "MidiEvents.h"
#include "ParameterSettings.h"
#include "PluginProcessor.h"
#include "FactorySounds.h"
#include "RenderLoop.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>

namespace
{

constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr double tailSeconds = 3.0;

void renderDemo(benchmark::State& state)
{
    const int sound = (int) state.range(0);
    double audioSeconds = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        KelvatroProcessor processor;
        processor.loadFactorySound(sound, false);
        const double bpm = kelrender::realValue(*kelrender::findParameter(processor, "tempo"));
        const auto events = kelrender::demoPhrase(bpm, rate);
        kelrender::SimulatedTransport transport(kelrender::TempoMap(bpm), rate);
        const kelrender::RenderSettings settings {
            rate, blockSize, kelrender::lastEventSample(events) + (juce::int64) std::llround(tailSeconds * rate)
        };
        float sink = 0.0f;
        state.ResumeTiming();

        const auto stats = kelrender::renderEvents(processor, transport, events, settings,
                                                   [&sink](const juce::AudioBuffer<float>& b, int n) {
                                                       sink += b.getSample(0, n - 1);
                                                       return true;
                                                   });
        benchmark::DoNotOptimize(sink);
        audioSeconds += (double) stats.samples / rate;
    }

    state.counters["audio_s"] = audioSeconds / (double) state.iterations();
    state.counters["realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
    state.SetLabel(kel::sound::factorySounds[(size_t) sound].name);
}

} // namespace

BENCHMARK(renderDemo)->Arg(0)->Arg(48)->Arg(83)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
