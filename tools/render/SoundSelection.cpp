#include "SoundSelection.h"

#include "InputFile.h"
#include "StoredSoundText.h"

#include "ParameterSettings.h"
#include "PluginProcessor.h"
#include "FactorySounds.h"

namespace kelrender
{

namespace
{

// Sound files and state blobs are read up to the size the processor takes.
InputFile readSound(const juce::File& file)
{
    return readInputFile(file, kelsound::maxStoredBytes, "larger than 1 MiB");
}

InputFile readState(const juce::File& file)
{
    return readInputFile(file, kelsound::maxStateBytes, "larger than 4 MiB");
}

juce::String loadSoundFile(KelvatroProcessor& processor, const juce::File& file)
{
    // Examined here first, so that a pipe or a device is refused without
    // waiting; then loaded the way the window loads it (known by its file name).
    if (const auto input = readSound(file); !input.ok())
        return input.error;
    if (!processor.loadSoundFile(file))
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
    const auto input = readState(file);
    if (!input.ok())
        return input.error;

    // Checked the way the processor reads it, before the processor sees it.
    const auto& blob = input.bytes;
    if (blob.getSize() == 0)
        return name + ": is empty";
    if (kelsound::parseStoredText(kelsound::binaryXmlText(blob.getData(), (int) blob.getSize())) == nullptr)
        return name + ": not a saved host state (no binary XML inside, or XML that cannot be read safely)";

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
            processor.loadFactorySound(options.factoryIndex, false);
            return {};
        case SoundSource::soundFile:
            return loadSoundFile(processor, juce::File::getCurrentWorkingDirectory().getChildFile(options.soundArgument));
        case SoundSource::stateFile:
            return loadState(processor, juce::File::getCurrentWorkingDirectory().getChildFile(options.soundArgument));
    }
    return {};
}

juce::String soundDescription(KelvatroProcessor& processor, const RenderOptions& options)
{
    if (options.source == SoundSource::soundFile)
        return "sound file " + options.soundArgument;
    if (options.source == SoundSource::stateFile)
        return "state " + options.soundArgument + " (" + processor.soundName() + ")";
    if (auto* factory = findParameter(processor, "factory"); factory != nullptr && realValue(*factory) >= 0.0f)
        return "factory sound " + juce::String((int) realValue(*factory)) + " " + processor.soundName();
    return processor.soundName();
}

juce::String soundList()
{
    juce::String text;
    for (int i = 0; i < kel::sound::factorySoundCount; ++i)
    {
        const auto& p = kel::sound::factorySounds[(size_t) i];
        text << juce::String(i).paddedLeft(' ', 2) << "  " << juce::String(p.name).paddedRight(' ', 24) << "  "
             << juce::String(p.category).paddedRight(' ', 16) << "  " << p.description << "\n";
    }
    return text;
}

} // namespace kelrender
