#include "ProcessorRunner.h"

namespace kelstandalone
{
namespace
{
// A device block's MIDI (at most 16 KB from the JACK client) and what the
// collector adds.
constexpr int midiBytesReserved = 32768;
}

ProcessorRunner::ProcessorRunner(juce::AudioProcessor& p) : processor(p) {}

void ProcessorRunner::audioDeviceAboutToStart(juce::AudioIODevice* device)
{
    prepare(device->getCurrentSampleRate(), device->getCurrentBufferSizeSamples(),
            dynamic_cast<const BlockMidiSource*>(device));
}

void ProcessorRunner::prepare(double sampleRate, int blockSize, const BlockMidiSource* midiSource)
{
    preparedBlock = juce::jmax(1, blockSize);
    const auto channels = juce::jmax(1, processor.getTotalNumOutputChannels());
    scratch.setSize(channels, preparedBlock);
    blockMidi.ensureSize(midiBytesReserved);
    pieceMidi.ensureSize(midiBytesReserved);
    incoming.reset(sampleRate);
    deviceMidi = midiSource;

    processor.setRateAndBufferSizeDetails(sampleRate, preparedBlock);
    processor.prepareToPlay(sampleRate, preparedBlock);
}

void ProcessorRunner::audioDeviceIOCallbackWithContext(const float* const*, int, float* const* outputs,
                                                       int outputCount, int frames,
                                                       const juce::AudioIODeviceCallbackContext&)
{
    blockMidi.clear();
    incoming.removeNextBlockOfMessages(blockMidi, frames);
    if (deviceMidi != nullptr)
        blockMidi.addEvents(deviceMidi->blockMidi(), 0, frames, 0);

    for (int start = 0; start < frames; start += preparedBlock)
        playPiece(outputs, outputCount, start, juce::jmin(preparedBlock, frames - start));
}

void ProcessorRunner::playPiece(float* const* outputs, int outputCount, int start, int length)
{
    pieceMidi.clear();
    pieceMidi.addEvents(blockMidi, start, length, -start);

    juce::AudioBuffer<float> piece(scratch.getArrayOfWritePointers(), scratch.getNumChannels(), length);
    piece.clear();
    processor.processBlock(piece, pieceMidi);

    for (int c = 0; c < outputCount; ++c)
    {
        if (outputs[c] == nullptr)
            continue;
        if (c < piece.getNumChannels())
            juce::FloatVectorOperations::copy(outputs[c] + start, piece.getReadPointer(c), length);
        else
            juce::FloatVectorOperations::clear(outputs[c] + start, length);
    }
}

void ProcessorRunner::audioDeviceStopped()
{
    deviceMidi = nullptr;
    processor.releaseResources();
}

} // namespace kelstandalone
