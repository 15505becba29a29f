#include "JackAudio.h"

#include <jack/midiport.h>
#include <thread>

namespace kelstandalone
{
namespace
{
// The library reports a missing server on stderr at every attempt; the
// window says it once instead.
void quiet(const char*) {}

jack_client_t* openClient(const juce::String& name)
{
    jack_status_t status {};
    return jack_client_open(name.toRawUTF8(), JackNoStartServer, &status);
}

// Room for a block's MIDI, reserved when the device opens; events beyond it
// in one block (far more than any port delivers) are dropped rather than
// allocated for on the audio thread.
constexpr int midiBytesReserved = 16384;
} // namespace

JackDevice::JackDevice(const juce::String& deviceName, const JackClientOptions& o)
    : juce::AudioIODevice(deviceName, JackDeviceType::typeName), options(o)
{
    client = openClient(options.clientName);
    if (client == nullptr)
        lastError = "The JACK server is not running";
    else
        jack_on_info_shutdown(client, &JackDevice::shutdownEntry, this);
}

JackDevice::~JackDevice()
{
    close();
    if (client != nullptr)
        jack_client_close(client);
}

juce::StringArray JackDevice::getOutputChannelNames()
{
    juce::StringArray names;
    for (int i = 0; i < outputCount; ++i)
        names.add("out_" + juce::String(i + 1));
    return names;
}

juce::Array<double> JackDevice::getAvailableSampleRates()
{
    return { getCurrentSampleRate() };
}

juce::Array<int> JackDevice::getAvailableBufferSizes()
{
    return { getCurrentBufferSizeSamples() };
}

int JackDevice::getDefaultBufferSize()
{
    return getCurrentBufferSizeSamples();
}

int JackDevice::getCurrentBufferSizeSamples()
{
    return client != nullptr && ! serverGone.load() ? (int) jack_get_buffer_size(client) : 0;
}

double JackDevice::getCurrentSampleRate()
{
    return client != nullptr && ! serverGone.load() ? (double) jack_get_sample_rate(client) : 0.0;
}

juce::String JackDevice::open(const juce::BigInteger&, const juce::BigInteger& outputChannels, double, int)
{
    close();
    if (client == nullptr || serverGone.load())
    {
        lastError = "The JACK server is not running";
        return lastError;
    }

    lastError.clear();
    activeOutputs.clear();
    for (int i = 0; i < outputCount; ++i)
    {
        if (! outputChannels[i])
            continue;
        const auto portName = getOutputChannelNames()[i];
        outputPorts[(size_t) i] = jack_port_register(client, portName.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        activeOutputs.setBit(i);
    }
    midiPort = jack_port_register(client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    midi.ensureSize(midiBytesReserved);

    jack_set_process_callback(client, &JackDevice::processEntry, this);
    if (jack_activate(client) != 0)
    {
        lastError = "The JACK server refused to start the client";
        close();
        return lastError;
    }

    opened = true;
    if (options.connectOutputs)
        connectOutputsToPlayback();
    return {};
}

void JackDevice::connectOutputsToPlayback()
{
    const char** playback = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
    if (playback == nullptr)
        return;

    for (int i = 0, target = 0; i < outputCount && playback[target] != nullptr; ++i)
        if (auto* port = outputPorts[(size_t) i])
            jack_connect(client, jack_port_name(port), playback[target++]);

    jack_free(playback);
}

void JackDevice::close()
{
    stop();
    if (client != nullptr && opened && ! serverGone.load())
        jack_deactivate(client);

    if (client != nullptr && ! serverGone.load())
    {
        for (auto& port : outputPorts)
            if (port != nullptr)
                jack_port_unregister(client, port);
        if (midiPort != nullptr)
            jack_port_unregister(client, midiPort);
    }
    outputPorts = {};
    midiPort = nullptr;
    opened = false;
}

void JackDevice::start(juce::AudioIODeviceCallback* newCallback)
{
    if (! opened || newCallback == nullptr)
        return;
    if (newCallback == callback.load())
        return;
    stop();
    newCallback->audioDeviceAboutToStart(this);
    callback.store(newCallback);
}

void JackDevice::stop()
{
    auto* old = callback.exchange(nullptr);
    if (old == nullptr)
        return;
    // The process thread may be inside the old callback: wait for it to leave.
    while (inCallback.load())
        std::this_thread::yield();
    old->audioDeviceStopped();
}

int JackDevice::processEntry(jack_nframes_t frames, void* self)
{
    return static_cast<JackDevice*>(self)->process(frames);
}

void JackDevice::shutdownEntry(jack_status_t, const char*, void* self)
{
    // On the library's thread: only the flag; the program notices and reopens.
    static_cast<JackDevice*>(self)->serverGone.store(true);
}

int JackDevice::process(jack_nframes_t frames)
{
    midi.clear();
    if (midiPort != nullptr)
    {
        void* buffer = jack_port_get_buffer(midiPort, frames);
        const auto count = jack_midi_get_event_count(buffer);
        for (uint32_t i = 0; i < count; ++i)
        {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) != 0)
                continue;
            // Each event takes its bytes, its frame and its length.
            const auto bytes = (int) (event.size + sizeof(int32_t) + sizeof(uint16_t));
            if (midi.data.size() + bytes > midiBytesReserved)
                break;
            midi.addEvent(event.buffer, (int) event.size, (int) event.time);
        }
    }

    int outputs = 0;
    for (auto* port : outputPorts)
        if (port != nullptr)
            outputData[(size_t) outputs++] = static_cast<float*>(jack_port_get_buffer(port, frames));

    inCallback.store(true);
    if (auto* cb = callback.load())
    {
        const juce::AudioIODeviceCallbackContext context {};
        cb->audioDeviceIOCallbackWithContext(nullptr, 0, outputData.data(), outputs, (int) frames, context);
    }
    else
    {
        for (int i = 0; i < outputs; ++i)
            juce::FloatVectorOperations::clear(outputData[(size_t) i], (int) frames);
    }
    inCallback.store(false);
    return 0;
}

JackDeviceType::JackDeviceType(const JackClientOptions& o)
    : juce::AudioIODeviceType(typeName), options(o)
{
    jack_set_error_function(&quiet);
    jack_set_info_function(&quiet);
}

bool JackDeviceType::serverIsRunning()
{
    jack_set_error_function(&quiet);
    jack_set_info_function(&quiet);
    if (auto* probe = openClient("KELVATRO probe"))
    {
        jack_client_close(probe);
        return true;
    }
    return false;
}

void JackDeviceType::scanForDevices() {}

juce::StringArray JackDeviceType::getDeviceNames(bool) const
{
    // Listed even while no server runs: choosing it then says so, and the
    // program opens it as soon as a server starts.
    return { deviceName() };
}

int JackDeviceType::getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const
{
    return device != nullptr && ! asInput && dynamic_cast<JackDevice*>(device) != nullptr ? 0 : -1;
}

juce::AudioIODevice* JackDeviceType::createDevice(const juce::String& outputDeviceName, const juce::String&)
{
    if (outputDeviceName.isNotEmpty() && outputDeviceName != deviceName())
        return nullptr;
    return new JackDevice(deviceName(), options);
}

} // namespace kelstandalone
