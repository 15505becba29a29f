// The whole block loop of the processor at 48 kHz in 256-sample blocks: held
// notes of a factory sound (past their attacks), and the idle cost with no
// notes. "realtime" is the real-time factor: seconds of audio rendered per
// second of processing.

#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{

void heldNotes(benchmark::State& state, int sound, int notes)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    KelvatroProcessor processor;
    processor.loadFactorySound(sound, false);
    processor.prepareToPlay(sampleRate, blockSize);

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < notes; ++i)
        midi.addEvent(juce::MidiMessage::noteOn(1, 43 + 3 * i, static_cast<juce::uint8>(100)), i);
    processor.processBlock(buffer, midi);

    for (int i = 0; i < 200; ++i) // past the attacks
        processor.processBlock(buffer, midi);

    for (auto _ : state)
    {
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }

    const double audioSeconds = static_cast<double>(state.iterations()) * blockSize / sampleRate;
    state.counters["realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
    state.counters["voices"] = processor.voicesShown.load();
}

void ProcessorTwelveHeldNotesSound48(benchmark::State& state)
{
    heldNotes(state, 48, 12);
}

void ProcessorTwelveHeldNotesSound83(benchmark::State& state)
{
    heldNotes(state, 83, 12);
}

void ProcessorIdleSound48(benchmark::State& state)
{
    heldNotes(state, 48, 0);
}

} // namespace

BENCHMARK(ProcessorTwelveHeldNotesSound48)->Unit(benchmark::kMicrosecond);
BENCHMARK(ProcessorTwelveHeldNotesSound83)->Unit(benchmark::kMicrosecond);
BENCHMARK(ProcessorIdleSound48)->Unit(benchmark::kMicrosecond);
