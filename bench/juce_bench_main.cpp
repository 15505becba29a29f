#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

// Benchmarks of the processor: its parameter tree needs JUCE's message
// machinery, as it has inside any host.
int main(int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
