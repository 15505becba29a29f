#pragma once

#include "OutputTarget.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace kelrender
{

// Where a signal handler finds the temporary file it must remove before the
// program ends: its path while it exists, nullptr otherwise.
using TemporaryFileSlot = std::atomic<const char*>;

// A WAV file that appears only when it is complete. The target's symbolic
// links are followed to the file they end at. A file (or nothing) there is
// replaced: the samples go to a hidden temporary file in the same directory
// (".NAME.XXXXXX"), which commit() renames over it, keeping the old file's
// permissions. Until then an existing file is left as it was, and a writer
// destroyed without a commit removes its temporary file. A character device
// or a named pipe (/dev/null, a pipe another program reads) is written
// directly, never replaced; its header holds the length given to open().
class WavOutput
{
public:
    WavOutput() = default;
    ~WavOutput();

    // Why the target cannot be written (see examineOutput), or empty.
    static juce::String checkTarget(const juce::File& target);

    // The size of the finished file for a number of sample frames.
    static juce::int64 fileBytes(juce::int64 frames, int channels, int bits);

    // Why a file of bytesNeeded cannot be written next to the target with
    // bytesFree left on its volume, or empty when it fits. The temporary file
    // needs the whole size even where it will replace an older render.
    static juce::String checkSpace(const juce::File& target, juce::int64 bytesNeeded, juce::int64 bytesFree);

    // Opens the temporary file, or the device or pipe. channels 1 writes
    // (left + right) / 2 of each block; bits 16 or 24 are integer samples, 32
    // is float. `frames` is the length the render will have (a directly
    // written header states it). A named pipe that no program reads is
    // refused rather than waited for. `slot`, when given, holds the temporary
    // file's path while it exists.
    bool open(const juce::File& target, double sampleRate, int channels, int bits, juce::String& error,
              juce::int64 frames = 0, TemporaryFileSlot* slot = nullptr);

    // Appends numSamples samples of the buffer's first one or two channels.
    bool write(const juce::AudioBuffer<float>& block, int numSamples);

    // Finishes the file and moves it into place.
    bool commit(juce::String& error);

    // Why the last write failed ("No space left on device"), or empty.
    juce::String writeError() const;

    const juce::File& target() const { return targetFile; }
    // The file written in the end: the target with its links followed.
    const juce::File& destination() const { return destinationFile; }
    // Whether the output is written directly (a device or a pipe).
    bool isDirect() const { return direct; }

private:
    class Stream;
    static juce::int64 dataBytes(juce::int64 frames, int channels, int bits);
    void removeTemporary();

    juce::File targetFile;
    juce::File destinationFile;
    bool direct = false;
    int fd = -1;
    std::string temporaryPath; // empty when there is no temporary file
    TemporaryFileSlot* temporarySlot = nullptr;
    Stream* stream = nullptr; // owned by the writer
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::AudioBuffer<float> mix;
    int outputChannels = 2;
    int bitsPerSample = 24;
    double rate = 48000.0;
    juce::int64 samplesWritten = 0;
    int writeErrno = 0; // the first failed write's error number
};

// Bytes free for new files on the volume of a directory. The renderer takes
// the query as a parameter, so that its check can be tried without a full disk.
using FreeSpaceQuery = std::function<juce::int64(const juce::File& directory)>;
juce::int64 bytesFreeOn(const juce::File& directory);

} // namespace kelrender
