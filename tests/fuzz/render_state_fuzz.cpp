// libFuzzer target for the renderer's --state path: the file is read and
// checked by the renderer, then restored by the processor.
//
// Whatever the input, the process must not crash or hang. A state the
// renderer refuses must leave every parameter as it was; one it takes must
// leave only legal values behind.
//
// With KELVATRO_FUZZ_SEEDS set to a folder, start-up writes a few valid states
// there to start the corpus from.

#include "PluginProcessor.h"
#include "SoundSelection.h"
#include "fuzz_harness.h"

#include <cstdint>
#include <cstdlib>

namespace
{

using fuzzcheck::harness;

void writeSeeds(const juce::File& folder)
{
    auto& p = harness().processor;
    for (const int sound : { KelvatroProcessor::startupSound, 12, 60 })
    {
        p.loadFactorySound(sound, false);
        juce::MemoryBlock state;
        p.getStateInformation(state);
        fuzzcheck::writeSeed(folder, ("state-" + juce::String(sound)).toRawUTF8(), state.getData(), state.getSize());
    }
    p.loadFactorySound(KelvatroProcessor::startupSound, false);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzcheck::initialise(writeSeeds);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    auto& h = harness();
    fuzzcheck::require(h.file.replaceWithData(data, size), "could not write the temporary state file");

    const auto before = fuzzcheck::values(h.processor);
    const auto error = kelrender::loadState(h.processor, h.file);
    if (error.isNotEmpty())
        fuzzcheck::require(fuzzcheck::values(h.processor) == before, "a refused state changed a parameter");
    else
        fuzzcheck::require(fuzzcheck::allLegal(h.processor), "a taken state left an illegal parameter value");
    return 0;
}
