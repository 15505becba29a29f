#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace kelrender
{

// A WAV file that appears only when it is complete. The samples go to a
// temporary file in the target's directory; commit() renames it over the
// target. Until then an existing target is left as it was, and a writer that
// is destroyed without a commit removes its temporary file.
class WavOutput
{
public:
    WavOutput() = default;
    ~WavOutput();

    // Why the target cannot be written (missing directory, not writable, a
    // directory in its place), or empty when it looks writable.
    static juce::String checkTarget(const juce::File& target);

    // Opens the temporary file. channels 1 writes (left + right) / 2 of each
    // block; bits 16 or 24 are integer samples, 32 is float.
    bool open(const juce::File& target, double sampleRate, int channels, int bits, juce::String& error);

    // Appends numSamples samples of the buffer's first one or two channels.
    bool write(const juce::AudioBuffer<float>& block, int numSamples);

    // Finishes the file and moves it into place.
    bool commit(juce::String& error);

    const juce::File& target() const { return targetFile; }

private:
    juce::File targetFile;
    std::unique_ptr<juce::TemporaryFile> temporary;
    juce::FileOutputStream* stream = nullptr; // owned by the writer
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::AudioBuffer<float> mix;
    int outputChannels = 2;
    int bitsPerSample = 24;
    juce::int64 samplesWritten = 0;
};

} // namespace kelrender
