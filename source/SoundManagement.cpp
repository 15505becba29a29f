#include "PluginProcessor.h"

#include "Genome.h"
#include "Lv2ValueReport.h"
#include "SoundFileWriter.h"
#include "SoundSeeds.h"
#include "StoredSoundText.h"
#include "TuningState.h"
#include "Wheels.h"

#include <cmath>
#include <limits>

// Sound operations beyond the factory table: editor writes, new stars,
// capture, restoring stored sounds, sound files and the host state.

namespace
{

const juce::Identifier soundType { kelsound::soundTag };
const juce::Identifier entryType { "PARAM" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };
// Carried by undo slots and host states, never by sound files: the user's name
// of the sound and, when it was edited since, the values it had when last
// loaded or saved. Versions that do not know them ignore them.
const juce::Identifier nameProperty { "name" };
const juce::Identifier loadedType { "LOADED" };
// Set when the file the sound was loaded from or saved to is gone.
const juce::Identifier fileGoneProperty { "fileGone" };
// The window's zoom, kept by host states only.
const juce::Identifier zoomProperty { "windowZoom" };
// The learned controllers, kept by host states only, as a map file's text.
const juce::Identifier midiMapProperty { "midiMap" };
// The MPE zones and bend ranges the controller's messages set, kept by host
// states only (MpeZonesState.h); a state without them plays the zones the
// MPE switch gives.
const juce::Identifier mpeZonesProperty { "mpeZones" };

// The entry of a state tree that holds one parameter, created if missing.
juce::ValueTree entryFor(juce::ValueTree& state, const juce::String& id)
{
    auto entry = state.getChildWithProperty(idProperty, id);
    if (!entry.isValid())
    {
        entry = juce::ValueTree(entryType);
        entry.setProperty(idProperty, id, nullptr);
        state.appendChild(entry, nullptr);
    }
    return entry;
}

// A stored value as a float; false when it has no finite float value. A missing
// or non-numeric value reads as 0.
bool storedValue(const juce::var& stored, float& value)
{
    const double v = static_cast<double>(stored);
    if (!std::isfinite(v) || std::abs(v) > static_cast<double>(std::numeric_limits<float>::max()))
        return false;
    value = static_cast<float>(v);
    return true;
}

} // namespace

void KelvatroProcessor::setPhysical(const juce::String& id, float value, bool gesture)
{
    sound.write(id, value, gesture);
}

void KelvatroProcessor::newBranches()
{
    // New stars always grow from a current-engine sound.
    if (controls().engine == 0)
        loadFactorySound(startupSound, true);

    const int current = controls().seed;
    const int drawn = 1 + juce::Random::getSystemRandom().nextInt(kelsound::maxSeed);
    sound.write("seed", static_cast<float>(kelsound::newStarsSeed(current, drawn)), true);
}

bool KelvatroProcessor::captureSound()
{
    // What plays, as the wheels the window shows bend it.
    const kel::sound::Controls w = visualControls();
    if (w.engine == 0)
        return false;

    const kel::sound::Genome g = kel::sound::genome(w);
    for (int i = 0; i < kel::sound::geneCount; ++i)
        sound.write(kel::sound::geneParameterId(i), g[static_cast<size_t>(i)], true);

    // The played genome becomes the core at the centre of a new constellation.
    sound.write("x", 0.5f, true);
    sound.write("y", 0.5f, true);
    {
        const OwnSoundWrite own(ownSoundWrites);
        sound.write("factory", -1.0f, true);
    }
    sound.write("seed", static_cast<float>(kelsound::capturedSeed(w.seed)), true);

    // Whatever the wheels were doing to these controls becomes part of the sound.
    sound.write("matter", w.matter, true);
    sound.write("alien", w.alien, true);
    sound.write("weird", w.weird, true);
    sound.write("resonator", w.resonator, true);
    sound.write("shatter", w.shatter, true);
    sound.write("space", w.space, true);
    sound.write("halo", w.halo, true);
    sound.write("vibrato", w.vibrato, true);

    // A new sound, no longer the user's file it came from.
    setUserSoundName({});

    // The captured wheel movement must not be applied again on top.
    wheelResetRequest.store(true);

    updateHostDisplay(ChangeDetails().withProgramChanged(true));
    return true;
}

bool KelvatroProcessor::restoreSound(const juce::ValueTree& stored, bool notifyHost)
{
    if (!stored.hasType(soundType))
        return false;

    // Built apart from the live tree, so a rejected sound changes nothing.
    auto state = defaultState.createCopy();
    bool hasEngine = false;

    for (const auto& entry : stored)
    {
        const auto id = entry.getProperty(idProperty).toString();
        auto* parameter = parameters.getParameter(id);
        if (parameter == nullptr)
            continue;

        float value = 0.0f;
        if (!storedValue(entry.getProperty(valueProperty), value))
            return false;

        const float legal = parameter->convertFrom0to1(parameter->convertTo0to1(value));
        entryFor(state, id).setProperty(valueProperty, legal, nullptr);
        hasEngine = hasEngine || id == "engine";
    }

    // Sounds of the first version have no "engine" entry: they play on the legacy
    // engine, whatever factory sound they name.
    if (!hasEngine)
    {
        entryFor(state, "engine").setProperty(valueProperty, 0.0f, nullptr);
        entryFor(state, "factory").setProperty(valueProperty, -1.0f, nullptr);
    }

    const OwnSoundWrite own(ownSoundWrites);
    parameters.replaceState(state);

    // The tree leaves a parameter alone when its value already reads as the
    // stored one, but a switch that a host set to 0.84 reads as on while it
    // still holds 0.84: every parameter now holds exactly the stored value.
    for (std::size_t row = 0; row < kel::sound::parameterCount; ++row)
    {
        auto* parameter = sound.parameter(row);
        const float exact = parameter->convertTo0to1(sound.value(row));
        if (parameter->getValue() != exact)
            parameter->setValueNotifyingHost(exact);
    }

    // A file name's length at most, whatever a damaged state holds.
    setUserSoundName(stored[nameProperty].toString().substring(0, 255));
    markLoaded();
    for (const auto& entry : stored.getChildWithName(loadedType))
    {
        const int row = kel::sound::parameterIndex(entry[idProperty].toString().toRawUTF8());
        float value = 0.0f;
        if (row < 0 || !storedValue(entry[valueProperty], value))
            continue;
        auto* parameter = sound.parameter(static_cast<std::size_t>(row));
        loadedValues[static_cast<std::size_t>(row)].store(parameter->convertFrom0to1(parameter->convertTo0to1(value)));
    }
    loadedFileGone.store(static_cast<bool>(stored[fileGoneProperty]));
    soundModified.store(differsFromLoaded());

    if (notifyHost)
    {
        // While notes sound, the new sound glides in instead of jumping.
        if (voicesShown.load() == 0)
            snapRequest.store(true);
        announceParameters();
        updateHostDisplay(ChangeDetails().withProgramChanged(true));
    }
    else
    {
        snapRequest.store(true);
    }

    return true;
}

juce::ValueTree KelvatroProcessor::soundSnapshot()
{
    auto state = parameters.copyState();
    if (const auto name = userSoundName(); name.isNotEmpty())
        state.setProperty(nameProperty, name, nullptr);
    if (loadedFileGone.load())
        state.setProperty(fileGoneProperty, true, nullptr);
    if (differsFromLoaded())
    {
        juce::ValueTree loaded(loadedType);
        for (std::size_t row = 0; row < kel::sound::parameterCount; ++row)
            entryFor(loaded, kel::sound::parameterTable[row].id).setProperty(valueProperty, loadedValues[row].load(), nullptr);
        state.appendChild(loaded, nullptr);
    }
    return state;
}

bool KelvatroProcessor::saveSoundFile(const juce::File& file)
{
    // The file holds the values alone: the name is the file's.
    auto values = parameters.copyState();
    for (const char* id : kel::sound::instrumentSettings)
        values.removeChild(entryFor(values, id), nullptr);
    const auto xml = values.createXml();
    if (xml == nullptr || !kelsound::writeFileSafely(file.getFullPathName().toStdString(), xml->toString().toStdString()))
        return false;

    setUserSoundName(file.getFileNameWithoutExtension());
    markLoaded();
    soundModified.store(false);
    updateHostDisplay(ChangeDetails().withProgramChanged(true));
    return true;
}

bool KelvatroProcessor::loadSoundFile(const juce::File& file)
{
    return loadSoundFile(file.getFullPathName().toStdString(), file.getFileNameWithoutExtension());
}

bool KelvatroProcessor::loadSoundFile(const std::string& path, const juce::String& name)
{
    const auto xml = kelsound::readStoredSoundFile(path);
    if (xml == nullptr)
        return false;

    // Whatever a hand-made file carries, the sound is the file's as it is.
    auto stored = juce::ValueTree::fromXml(*xml);
    stored.removeChild(stored.getChildWithName(loadedType), nullptr);
    stored.removeProperty(fileGoneProperty, nullptr);
    stored.setProperty(nameProperty, name, nullptr);
    // MPE and its routing belong to the player's controller, not to a sound:
    // a sound file (and files of versions that saved the switch) leaves them
    // as they are.
    for (const char* id : kel::sound::instrumentSettings)
        entryFor(stored, id).setProperty(valueProperty, parameters.getRawParameterValue(id)->load(), nullptr);
    return restoreSound(stored, true);
}

void KelvatroProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    auto state = soundSnapshot();
    if (const float zoom = windowZoom.load(); zoom > 0.0f)
        state.setProperty(zoomProperty, zoom, nullptr);
    storeTuning(tuning(), state);
    if (const auto map = midiLearning.map(); !map.empty())
        state.setProperty(midiMapProperty, juce::String(kel::midi::writeMidiMap(map)), nullptr);
    if (kel::midi::MpeZones zones; mpeZones.setByController(zones))
        state.setProperty(mpeZonesProperty, juce::String(kel::midi::writeZones(zones)), nullptr);
    if (const auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

juce::String KelvatroProcessor::userSoundName() const
{
    const std::lock_guard<std::mutex> hold(nameLock);
    return userNameSet.load() ? userName : juce::String();
}

void KelvatroProcessor::setUserSoundName(const juce::String& name)
{
    // Clearing only lowers the flag, which any thread may do without a lock.
    if (name.isEmpty())
    {
        userNameSet.store(false);
        return;
    }
    const std::lock_guard<std::mutex> hold(nameLock);
    userName = name;
    userNameSet.store(true);
}

void KelvatroProcessor::renameUserSound(const juce::String& newName)
{
    if (newName.isEmpty() || userSoundName().isEmpty())
        return;
    setUserSoundName(newName);
    updateHostDisplay(ChangeDetails().withProgramChanged(true));
}

void KelvatroProcessor::userSoundFileGone()
{
    loadedFileGone.store(true);
    soundModified.store(true);
}

void KelvatroProcessor::markLoaded() noexcept
{
    loadedFileGone.store(false);
    for (std::size_t row = 0; row < kel::sound::parameterCount; ++row)
        loadedValues[row].store(sound.value(row));
}

bool KelvatroProcessor::differsFromLoaded() const noexcept
{
    if (loadedFileGone.load())
        return true;
    for (std::size_t row = 0; row < kel::sound::parameterCount; ++row)
        if (sound.value(row) != loadedValues[row].load() && !kel::sound::isInstrumentSetting(kel::sound::parameterTable[row].id))
            return true;
    return false;
}

void KelvatroProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 1 || sizeInBytes > kelsound::maxStateBytes)
        return;

    const auto xml = kelsound::parseStoredText(kelsound::binaryXmlText(data, sizeInBytes));
    if (xml == nullptr)
        return;

    // The window's zoom travels with the session; a state without one keeps
    // the zoom the window has.
    if (const double zoom = xml->getDoubleAttribute(zoomProperty, 0.0); zoom > 0.0 && zoom <= 4.0)
        windowZoom.store(static_cast<float>(zoom));

    // The session's controllers replace the instrument's; a state from before
    // controllers were learned has none. One that cannot be read keeps them.
    if (const auto text = xml->getStringAttribute(midiMapProperty); text.isNotEmpty())
        midiLearning.readText(text.toStdString());
    else
        midiLearning.setMap({});

    // LV2 hosts hear every restored value at once. The VST3 client drops what
    // the plug-in reports during the restore, yet still delivers reports it
    // holds from before it (those of a program the host selected first, off
    // the message thread) at the end of the next processed block, and the
    // host writes those old values back. Reporting every restored value at
    // the next block start replaces them in time.
    // The tuning travels with the session; a state without one plays
    // twelve-tone equal temperament.
    setTuning(restoredTuning(*xml));

    const bool restored = restoreSound(juce::ValueTree::fromXml(*xml), false);

    // The session's zones, or those of its MPE switch.
    kel::midi::MpeZones zones = kel::midi::zonesOfSwitch(mpeSwitchOn());
    kel::midi::readZones(xml->getStringAttribute(mpeZonesProperty).toStdString(), zones);
    mpeZones.restore(zones, mpeSwitchOn());

    if (restored)
    {
        if (wrapperType == wrapperType_LV2)
            reportValuesToLv2Host(*this);
        else
            announceRequest.store(true);
    }
}
