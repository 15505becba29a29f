#include "InstrumentHost.h"

namespace kelstandalone
{

class InstrumentHost::DeviceManager : public juce::AudioDeviceManager
{
public:
    explicit DeviceManager(const JackClientOptions& o) : options(o) {}

    void createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types) override
    {
        juce::AudioDeviceManager::createAudioDeviceTypes(types);
        for (int i = types.size(); --i >= 0;)
            if (types[i]->getTypeName() == JackDeviceType::typeName)
                types.remove(i);
        types.add(new JackDeviceType(options));
    }

private:
    const JackClientOptions& options;
};

namespace
{
std::unique_ptr<KelvatroProcessor> createInstrument()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
    auto p = std::make_unique<KelvatroProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    p->disableNonMainBuses();
    return p;
}
} // namespace

InstrumentHost::InstrumentHost(const JackClientOptions& jack)
    : jackOptions(jack),
      instrument(createInstrument()),
      deviceManager(std::make_unique<DeviceManager>(jackOptions)),
      runner(*instrument)
{
}

InstrumentHost::~InstrumentHost()
{
    closeAudio();
}

juce::AudioDeviceManager& InstrumentHost::devices() noexcept
{
    return *deviceManager;
}

void InstrumentHost::openAudio(const juce::XmlElement* setup, bool preferJack)
{
    deviceManager->addAudioCallback(&runner);
    deviceManager->addMidiInputDeviceCallback({}, &runner.collector());

    lastError = deviceManager->initialise(0, instrument->getMainBusNumOutputChannels(), setup, true,
                                          preferJack ? JackDeviceType::deviceName() : juce::String());
}

void InstrumentHost::closeAudio()
{
    ownPort = nullptr;
    deviceManager->removeMidiInputDeviceCallback({}, &runner.collector());
    deviceManager->removeAudioCallback(&runner);
    deviceManager->closeAudioDevice();
}

void InstrumentHost::openMidiPort()
{
    ownPort = juce::MidiInput::createNewDevice("midi_in", &runner.collector());
    if (ownPort != nullptr)
        ownPort->start();
}

std::unique_ptr<juce::XmlElement> InstrumentHost::chosenAudioSetup() const
{
    return deviceManager->createStateXml();
}

bool InstrumentHost::wantsJack() const
{
    // Nothing chosen, or JACK chosen: open it when its server is there. A
    // choice of another device, or of none, stands.
    const auto chosen = chosenAudioSetup();
    return chosen == nullptr
        || (chosen->getStringAttribute("deviceType") == JackDeviceType::typeName
            && chosen->getStringAttribute("audioOutputDeviceName").isNotEmpty());
}

void InstrumentHost::openJack()
{
    if (deviceManager->getCurrentAudioDeviceType() != JackDeviceType::typeName)
        deviceManager->setCurrentAudioDeviceType(JackDeviceType::typeName, false);

    auto setup = deviceManager->getAudioDeviceSetup();
    setup.outputDeviceName = JackDeviceType::deviceName();
    setup.inputDeviceName = {};
    setup.useDefaultOutputChannels = true;
    setup.useDefaultInputChannels = true;
    lastError = deviceManager->setAudioDeviceSetup(setup, false);
    if (lastError.isEmpty())
        serverLost = false;
}

void InstrumentHost::watchAudio()
{
    auto* device = deviceManager->getCurrentAudioDevice();
    if (auto* jack = dynamic_cast<JackDevice*>(device); jack != nullptr && jack->hasLostServer())
    {
        deviceManager->closeAudioDevice();
        serverLost = true;
        device = nullptr;
    }

    if (device == nullptr && wantsJack() && JackDeviceType::serverIsRunning())
        openJack();
}

juce::String InstrumentHost::audioProblem()
{
    auto* device = deviceManager->getCurrentAudioDevice();
    if (device == nullptr || (dynamic_cast<JackDevice*>(device) != nullptr && static_cast<JackDevice*>(device)->hasLostServer()))
    {
        if (serverLost || (device != nullptr))
            return "No sound: the JACK server stopped. Playing again as soon as it is back.";
        if (wantsJack() && deviceManager->getCurrentAudioDeviceType() == JackDeviceType::typeName)
            return "No sound: no JACK server is running. Playing as soon as one starts.";
        if (lastError.isNotEmpty())
            return "No sound: " + lastError;
        return "No sound: no audio device is open.";
    }
    if (! device->isPlaying())
        return "No sound: " + device->getName() + " is not playing.";
    return {};
}

} // namespace kelstandalone
