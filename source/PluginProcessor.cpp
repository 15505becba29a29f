#include "PluginProcessor.h"

#include "StoredSoundText.h"
#include "editor/PluginEditor.h"

KelvatroProcessor::KelvatroProcessor()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr, juce::Identifier(kelsound::soundTag), layout())
{
    for (std::size_t row = 0; row < kel::sound::parameterCount; ++row)
        jassert(sound.parameter(row) == getParameters()[static_cast<int>(row)]);

    for (auto* scopeEntry = scope.begin(); scopeEntry != scope.end(); ++scopeEntry)
        scopeEntry->store(0.0f, std::memory_order_relaxed);

    defaultState = parameters.copyState();
    loadFactorySound(startupSound, false);

    // The tree tells its listeners about a parameter's first write even when the
    // value stays. Spend that first write now (the start-up sound skips "gain"),
    // so that only real changes mark the sound as modified.
    announceParameters();

    for (const kel::sound::Parameter& p : kel::sound::parameterTable)
        parameters.addParameterListener(p.id, this);
}

KelvatroProcessor::~KelvatroProcessor()
{
    for (const kel::sound::Parameter& p : kel::sound::parameterTable)
        parameters.removeParameterListener(p.id, this);
}

const juce::String KelvatroProcessor::getName() const
{
    return "KELVATRO";
}

void KelvatroProcessor::releaseResources()
{
}

bool KelvatroProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    if (!layouts.getMainInputChannelSet().isDisabled())
        return false;

    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
}

kel::sound::Controls KelvatroProcessor::controls() const noexcept
{
    return sound.controls();
}

kel::sound::Controls KelvatroProcessor::visualControls() const noexcept
{
    return bridge.withWheelsShown(controls());
}

void KelvatroProcessor::parameterChanged(const juce::String& parameterID, float newValue)
{
    soundModified.store(differsFromLoaded());
    for (std::size_t row = 0; row < kel::sound::parameterCount; ++row)
        if (parameterID == kel::sound::parameterTable[row].id)
        {
            if (controllerWrite.load() != static_cast<int>(row))
                midiLearning.moved(static_cast<int>(row));
            break;
        }
    if (parameterID == "factory" && ownSoundWrites.load() == 0)
        hostChoseFactorySound(newValue);
}

void KelvatroProcessor::announceParameters() noexcept
{
    // The values stay as they are; only the host hears them again. The
    // parameter tree ignores such unchanged writes, so nothing is marked
    // as modified.
    for (auto* p : getParameters())
        p->setValueNotifyingHost(p->getValue());
}

void KelvatroProcessor::resetControllers() noexcept
{
    synth.resetControllers();
    pitchShown.exchange(0.0f);
    modShown.exchange(0.0f);
    screenPitchChanged.store(false);
    screenModChanged.store(false);
}

juce::AudioProcessorEditor* KelvatroProcessor::createEditor()
{
    return new keleditor::Editor(*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KelvatroProcessor();
}
