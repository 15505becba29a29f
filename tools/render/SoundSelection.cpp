#include "SoundSelection.h"

#include "ParameterSettings.h"
#include "PluginProcessor.h"
#include "Presets.h"

namespace kelrender
{

namespace
{

// Sound files and state blobs larger than this are refused by the processor.
constexpr juce::int64 maximumStoredSoundBytes = 1048576;

juce::String checkReadable(const juce::File& file)
{
    const auto name = file.getFullPathName();
    if (file.isDirectory())
        return name + ": is a directory";
    if (!file.existsAsFile())
        return name + ": no such file";
    if (file.getSize() > maximumStoredSoundBytes)
        return name + ": larger than 1 MiB (" + juce::String(file.getSize()) + " bytes)";
    juce::FileInputStream stream(file);
    if (!stream.openedOk())
        return name + ": cannot be read (" + stream.getStatus().getErrorMessage() + ")";
    return {};
}

juce::String loadSoundFile(KelvatroProcessor& processor, const juce::File& file)
{
    if (auto error = checkReadable(file); error.isNotEmpty())
        return error;
    if (!processor.loadPatchFile(file))
        return file.getFullPathName() + ": not a KELVATRO sound file (rejected: not KELVATRO_V1 XML, or a value is not a finite number)";
    return {};
}

} // namespace

juce::Array<float> parameterValues(juce::AudioProcessor& processor)
{
    juce::Array<float> values;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(p))
            values.add(realValue(*ranged));
    return values;
}

juce::String loadState(juce::AudioProcessor& processor, const juce::File& file)
{
    const auto name = file.getFullPathName();
    if (auto error = checkReadable(file); error.isNotEmpty())
        return error;

    juce::MemoryBlock blob;
    if (!file.loadFileAsData(blob))
        return name + ": cannot be read";
    if (blob.getSize() == 0)
        return name + ": is empty";
    if (juce::AudioProcessor::getXmlFromBinary(blob.getData(), (int) blob.getSize()) == nullptr)
        return name + ": not a saved host state (no binary XML inside)";

    const auto before = parameterValues(processor);
    processor.setStateInformation(blob.getData(), (int) blob.getSize());
    if (parameterValues(processor) != before)
        return {};

    // Nothing moved: either the state equals the current sound or it was
    // rejected. Move one value and apply the state again to tell them apart.
    auto* seed = findParameter(processor, "seed");
    if (seed == nullptr)
        return {};
    const float current = realValue(*seed);
    seed->setValueNotifyingHost(seed->convertTo0to1(current > 1.5f ? 1.0f : 2.0f));
    processor.setStateInformation(blob.getData(), (int) blob.getSize());
    if (parameterValues(processor) == before)
        return {};

    seed->setValueNotifyingHost(seed->convertTo0to1(current));
    return name + ": the processor rejected this state (wrong root type or a value that is not a finite number)";
}

juce::String loadSound(KelvatroProcessor& processor, const RenderOptions& options)
{
    switch (options.source)
    {
        case SoundSource::startup:
            return {};
        case SoundSource::factoryIndex:
        case SoundSource::factoryName:
            processor.loadFactoryPreset(options.factoryIndex, false);
            return {};
        case SoundSource::soundFile:
            return loadSoundFile(processor, juce::File::getCurrentWorkingDirectory().getChildFile(options.soundArgument));
        case SoundSource::stateFile:
            return loadState(processor, juce::File::getCurrentWorkingDirectory().getChildFile(options.soundArgument));
    }
    return {};
}

juce::String soundList()
{
    juce::String text;
    for (int i = 0; i < kel::presetCount; ++i)
    {
        const auto& p = kel::presets[(size_t) i];
        text << juce::String(i).paddedLeft(' ', 2) << "  " << juce::String(p.name).paddedRight(' ', 24) << "  "
             << juce::String(p.category).paddedRight(' ', 16) << "  " << p.description << "\n";
    }
    return text;
}

} // namespace kelrender
