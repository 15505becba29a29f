#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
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

    // The size of the finished file for a number of sample frames.
    static juce::int64 fileBytes(juce::int64 frames, int channels, int bits);

    // Why a file of bytesNeeded cannot be written next to the target with
    // bytesFree left on its volume, or empty when it fits. The temporary file
    // needs the whole size even where it will replace an older render.
    static juce::String checkSpace(const juce::File& target, juce::int64 bytesNeeded, juce::int64 bytesFree);

    // Opens the temporary file. channels 1 writes (left + right) / 2 of each
    // block; bits 16 or 24 are integer samples, 32 is float.
    bool open(const juce::File& target, double sampleRate, int channels, int bits, juce::String& error);

    // Appends numSamples samples of the buffer's first one or two channels.
    bool write(const juce::AudioBuffer<float>& block, int numSamples);

    // Finishes the file and moves it into place.
    bool commit(juce::String& error);

    const juce::File& target() const { return targetFile; }

private:
    static juce::int64 dataBytes(juce::int64 frames, int channels, int bits);

    juce::File targetFile;
    std::unique_ptr<juce::TemporaryFile> temporary;
    juce::FileOutputStream* stream = nullptr; // owned by the writer
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::AudioBuffer<float> mix;
    int outputChannels = 2;
    int bitsPerSample = 24;
    juce::int64 samplesWritten = 0;
};

// Bytes free for new files on the volume of a directory. The renderer takes
// the query as a parameter, so that its check can be tried without a full disk.
using FreeSpaceQuery = std::function<juce::int64(const juce::File& directory)>;
juce::int64 bytesFreeOn(const juce::File& directory);

} // namespace kelrender
