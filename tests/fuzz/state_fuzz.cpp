// libFuzzer target for the two readers of stored sounds from outside: the host
// state blob (setStateInformation) and sound files (loadSoundFile).
//
// Input: the first byte chooses the reader (even: state blob, odd: sound file),
// the rest is handed to it. Whatever the input, the process must not crash, and
// an input that is refused must leave every parameter and flag as it was. An
// accepted input must leave only legal parameter values behind.
//
// With KELVATRO_FUZZ_SEEDS set to a folder, start-up writes a few valid inputs
// there to start the corpus from.

#include "PluginProcessor.h"
#include "fuzz_harness.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace
{

using fuzzcheck::allLegal;
using fuzzcheck::require;
using fuzzcheck::values;

using fuzzcheck::harness;

void writeSeed(const juce::File& folder, const char* name, std::uint8_t reader, const void* data, size_t size)
{
    juce::MemoryBlock seed(&reader, 1);
    seed.append(data, size);
    fuzzcheck::writeSeed(folder, name, seed.getData(), seed.getSize());
}

void writeSeeds(const juce::File& folder)
{
    auto& p = harness().processor;
    folder.createDirectory();

    juce::MemoryBlock state;
    p.getStateInformation(state);
    writeSeed(folder, "state-startup", 0, state.getData(), state.getSize());

    p.loadFactorySound(12, false);
    p.setPhysical("x", 0.8f, false);
    p.captureSound();
    const auto file = harness().file;
    p.saveSoundFile(file);
    juce::MemoryBlock text;
    file.loadFileAsData(text);
    writeSeed(folder, "file-captured", 1, text.getData(), text.getSize());

    const char legacy[] = "<?xml version=\"1.0\"?>\n<KELVATRO_V1>\n  <PARAM id=\"x\" value=\"0.2\"/>\n"
                          "  <PARAM id=\"seed\" value=\"77\"/>\n</KELVATRO_V1>\n";
    writeSeed(folder, "file-legacy", 1, legacy, std::strlen(legacy));

    p.loadFactorySound(KelvatroProcessor::startupSound, false);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzcheck::initialise(writeSeeds);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    auto& h = harness();
    auto& p = h.processor;
    const bool toFile = (data[0] & 1) != 0;
    const auto* payload = data + 1;
    const size_t length = size - 1;

    // Flags set so that a restore is seen: it raises the snap request (nothing
    // is playing) and lowers the modified flag.
    p.soundModified.store(true);
    p.snapRequest.store(false);
    p.wheelResetRequest.store(false);
    const auto before = values(p);

    bool accepted = false;
    if (toFile)
    {
        require(h.file.replaceWithData(payload, length), "could not write the temporary sound file");
        accepted = p.loadSoundFile(h.file);
    }
    else
    {
        p.setStateInformation(payload, static_cast<int>(length));
        accepted = p.snapRequest.load();
    }

    if (accepted)
    {
        require(p.snapRequest.load(), "an accepted sound did not ask the audio thread to snap");
        // A host state may carry the sound as it was loaded before it was
        // edited; anything else restores an unedited sound.
        const std::string text(reinterpret_cast<const char*>(payload), length);
        require(!p.soundModified.load() || (!toFile && text.find("LOADED") != std::string::npos),
                "an accepted sound left the modified flag raised");
        require(allLegal(p), "an accepted sound left an illegal parameter value");
    }
    else
    {
        const auto after = values(p);
        require(std::memcmp(after.data(), before.data(), after.size() * sizeof(float)) == 0,
                "a refused sound changed a parameter");
        require(p.soundModified.load() && !p.snapRequest.load() && !p.wheelResetRequest.load(),
                "a refused sound changed a flag");
    }
    return 0;
}
