#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

#include "JackAudio.h"
#include "PluginProcessor.h"
#include "ProcessorRunner.h"

namespace kelstandalone
{

// The instrument with its devices: the processor, the audio device it plays
// through (our JACK client in place of JUCE's, which has no MIDI port), MIDI
// from the chosen ALSA-sequencer sources and from a port of its own, and the
// watch that reopens JACK when its server comes back.
class InstrumentHost
{
public:
    explicit InstrumentHost(const JackClientOptions& jack);
    ~InstrumentHost();

    KelvatroProcessor& processor() noexcept { return *instrument; }
    juce::AudioDeviceManager& devices() noexcept;

    // Opens the audio device stored in `setup`, or else the JACK server when
    // `preferJack`, or else the system's default. A device opened without
    // being chosen is not remembered as chosen.
    void openAudio(const juce::XmlElement* setup, bool preferJack);
    void closeAudio();
    // An ALSA-sequencer port that other programs connect to (nothing when the
    // machine has no sequencer).
    void openMidiPort();

    // What the window says when nothing plays; empty while a device plays.
    juce::String audioProblem();
    // Reopens JACK when the server came back (or first appeared while no
    // device is open). Message thread, about once a second.
    void watchAudio();

    // The audio device the user chose; nothing when the user chose none.
    std::unique_ptr<juce::XmlElement> chosenAudioSetup() const;

private:
    class DeviceManager;
    bool wantsJack() const;
    void openJack();

    JackClientOptions jackOptions;
    std::unique_ptr<KelvatroProcessor> instrument;
    std::unique_ptr<DeviceManager> deviceManager;
    ProcessorRunner runner;
    std::unique_ptr<juce::MidiInput> ownPort;
    juce::String lastError;
    bool serverLost = false;
};

} // namespace kelstandalone
