#pragma once

// What the fuzz targets share: the processor every input goes to, start-up
// with the first inputs of the corpus, and the checks after each input.

#include "PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// The entry points libFuzzer calls.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size);

namespace fuzzcheck
{

// The processor, with the framework set up around it, and a file for inputs
// that are read from one.
struct Harness
{
    juce::ScopedJuceInitialiser_GUI juce;
    KelvatroProcessor processor;
    juce::File file = juce::File::createTempFile(".kelvatro");
};

// Built once and never destroyed: the process ends when the fuzzer says so.
inline Harness& harness()
{
    static auto* h = new Harness();
    return *h;
}

// What LLVMFuzzerInitialize does: builds the harness and, with
// KELVATRO_FUZZ_SEEDS set to a folder, writes the corpus's first inputs there.
inline int initialise(void (*writeSeeds)(const juce::File& folder))
{
    harness();
    if (const char* folder = std::getenv("KELVATRO_FUZZ_SEEDS"))
        writeSeeds(juce::File(juce::String::fromUTF8(folder)));
    return 0;
}

// Stops the run with the reason when the condition does not hold.
inline void require(bool condition, const char* what)
{
    if (!condition)
    {
        std::fprintf(stderr, "fuzz: %s\n", what);
        std::abort();
    }
}

// Every parameter's value as the audio thread reads it.
inline std::vector<float> values(KelvatroProcessor& p)
{
    std::vector<float> v;
    for (auto* parameter : p.getParameters())
        v.push_back(p.parameters
                        .getRawParameterValue(dynamic_cast<juce::RangedAudioParameter*>(parameter)->getParameterID())
                        ->load());
    return v;
}

// Every value finite and one the parameter can hold.
inline bool allLegal(KelvatroProcessor& p)
{
    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
        const float v = p.parameters.getRawParameterValue(ranged->getParameterID())->load();
        if (!std::isfinite(v) || ranged->convertFrom0to1(ranged->convertTo0to1(v)) != v)
            return false;
    }
    return true;
}

// Writes one start of the corpus into the folder.
inline void writeSeed(const juce::File& folder, const char* name, const void* data, size_t size)
{
    folder.createDirectory();
    folder.getChildFile(name).replaceWithData(data, size);
}

} // namespace fuzzcheck
