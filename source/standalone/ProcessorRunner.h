#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "BlockMidiSource.h"

namespace kelstandalone
{

// Plays the processor from an audio device: MIDI from the device's own ports
// at their frame offsets (JACK), MIDI from ALSA-sequencer sources through a
// collector that places it by its arrival time, and blocks of any length in
// pieces of at most the size the processor was prepared for. Allocates
// nothing and takes no lock of its own in the audio callback (the collector
// takes its own). Nothing suspends the processor in this program, so its
// callback lock is not taken either.
class ProcessorRunner : public juce::AudioIODeviceCallback
{
public:
    explicit ProcessorRunner(juce::AudioProcessor& processor);

    // Where MIDI from ALSA-sequencer sources and other message-thread senders goes.
    juce::MidiMessageCollector& collector() noexcept { return incoming; }

    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceIOCallbackWithContext(const float* const* inputs, int inputCount,
                                          float* const* outputs, int outputCount, int frames,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceStopped() override;

    // Prepares for a device of this rate and block size (also what
    // audioDeviceAboutToStart does; tests call it without a device).
    void prepare(double sampleRate, int blockSize, const BlockMidiSource* deviceMidi);

private:
    void playPiece(float* const* outputs, int outputCount, int start, int length);

    juce::AudioProcessor& processor;
    juce::MidiMessageCollector incoming;
    const BlockMidiSource* deviceMidi = nullptr;
    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer blockMidi;
    juce::MidiBuffer pieceMidi;
    int preparedBlock = 0;
};

} // namespace kelstandalone
