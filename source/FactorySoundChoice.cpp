#include "PluginProcessor.h"

#include "FactorySounds.h"

namespace
{

constexpr auto engineRow = static_cast<std::size_t>(kel::sound::parameterIndex("engine"));
static_assert(engineRow < kel::sound::parameterCount);

int clampedFactoryIndex(int index) noexcept
{
    return juce::jlimit(0, kel::sound::factorySoundCount - 1, index);
}

} // namespace

int KelvatroProcessor::getNumPrograms()
{
    return kel::sound::factorySoundCount;
}

int KelvatroProcessor::getCurrentProgram()
{
    // A captured or legacy sound ("factory" -1) reports the first program.
    return clampedFactoryIndex(static_cast<int>(sound.factory()));
}

void KelvatroProcessor::setCurrentProgram(int index)
{
    // Hosts send the current program again right after restoring a state; a
    // restored captured, legacy or edited sound must not be replaced by it.
    if (clampedFactoryIndex(index) == getCurrentProgram())
        return;
    // The host chose this program itself and is not told about it again: the
    // VST3 client would hold that notice until the next processed block,
    // deliver it after a state restore or capture that changed the program
    // meanwhile, and the host would hand the old program back.
    loadFactorySound(index, false);
}

const juce::String KelvatroProcessor::getProgramName(int index)
{
    // The current program goes by the user's name for the sound, where it has one.
    if (clampedFactoryIndex(index) == getCurrentProgram())
        if (const auto name = userSoundName(); name.isNotEmpty())
            return name;
    return kel::sound::factorySounds[static_cast<size_t>(clampedFactoryIndex(index))].name;
}

void KelvatroProcessor::changeProgramName(int, const juce::String&)
{
}

void KelvatroProcessor::loadFactorySound(int index, bool notifyHost)
{
    index = clampedFactoryIndex(index);
    const kel::sound::Controls c = kel::sound::factorySoundControls(index);

    // In the table's load order, without gestures; kept parameters ("gain") stay.
    const OwnSoundWrite own(ownSoundWrites);
    for (const std::size_t row : kel::sound::factoryLoadOrder)
        sound.writeRow(row, kel::sound::factoryLoadValue(kel::sound::parameterTable[row], c, index), false);

    setUserSoundName({});
    markLoaded();
    soundModified.store(false);

    if (notifyHost)
        updateHostDisplay(ChangeDetails().withProgramChanged(true));
}

void KelvatroProcessor::hostChoseFactorySound(float index) noexcept
{
    // -1 only says the sound is no longer a factory sound.
    if (index < 0.0f)
        return;
    loadFactorySound(static_cast<int>(index), false);
    // An LV2 client drops what the plug-in reports while a host's value is
    // being written, so it would not hear the loaded values; the next block
    // reports them all. Other clients heard them with the load.
    if (wrapperType == wrapperType_LV2)
        announceRequest.store(true);
}

juce::String KelvatroProcessor::soundName() const
{
    if (const auto name = userSoundName(); name.isNotEmpty())
        return name;
    if (sound.value(engineRow) < 0.5f)
        return "Legacy constellation";

    const int index = static_cast<int>(sound.factory());
    if (index >= 0 && index < kel::sound::factorySoundCount)
        return kel::sound::factorySounds[static_cast<size_t>(index)].name;
    return "Captured constellation";
}
