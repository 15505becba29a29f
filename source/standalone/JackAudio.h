#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <jack/jack.h>

#include "BlockMidiSource.h"

namespace kelstandalone
{

// How the program's JACK client presents itself: its name, and whether its
// outputs go to the system's playback ports when it opens (not under a
// session manager, which restores the connections itself). MIDI is never
// connected by the program.
struct JackClientOptions
{
    juce::String clientName { "KELVATRO" };
    bool connectOutputs = true;
};

// The program as one JACK client: two audio outputs and one MIDI input on the
// same client, so that MIDI arrives with the frame times of the audio block
// it belongs to.
class JackDevice : public juce::AudioIODevice, public BlockMidiSource
{
public:
    JackDevice(const juce::String& deviceName, const JackClientOptions& options);
    ~JackDevice() override;

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override;

    juce::String open(const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                      double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return opened; }
    void start(juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override { return callback.load() != nullptr && ! serverGone.load(); }
    juce::String getLastError() override { return lastError; }

    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    const juce::MidiBuffer& blockMidi() const noexcept override { return midi; }

    // The server shut the client down (it stopped or threw the client out).
    bool hasLostServer() const noexcept { return serverGone.load(); }

    static constexpr int outputCount = 2;

private:
    static int processEntry(jack_nframes_t frames, void* self);
    static void shutdownEntry(jack_status_t, const char*, void* self);
    int process(jack_nframes_t frames);
    void connectOutputsToPlayback();

    JackClientOptions options;
    jack_client_t* client = nullptr;
    jack_port_t* midiPort = nullptr;
    std::array<jack_port_t*, outputCount> outputPorts {};
    std::array<float*, outputCount> outputData {};
    juce::BigInteger activeOutputs;
    juce::MidiBuffer midi;
    juce::String lastError;
    bool opened = false;
    std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };
    std::atomic<bool> inCallback { false };
    std::atomic<bool> serverGone { false };
};

// JACK as the settings dialog lists it: one device, the server.
class JackDeviceType : public juce::AudioIODeviceType
{
public:
    static constexpr const char* typeName = "JACK";

    explicit JackDeviceType(const JackClientOptions& options);

    void scanForDevices() override;
    juce::StringArray getDeviceNames(bool wantInputNames) const override;
    int getDefaultDeviceIndex(bool) const override { return 0; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice(const juce::String& outputDeviceName,
                                      const juce::String& inputDeviceName) override;

    // The server answers (a client can be opened without starting one).
    static bool serverIsRunning();
    static const char* deviceName() { return "JACK server"; }

private:
    const JackClientOptions& options;
};

} // namespace kelstandalone
