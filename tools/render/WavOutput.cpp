#include "WavOutput.h"

namespace kelrender
{

WavOutput::~WavOutput()
{
    writer.reset();
    if (temporary != nullptr)
        temporary->deleteTemporaryFile();
}

juce::String WavOutput::checkTarget(const juce::File& target)
{
    const auto name = target.getFullPathName();
    if (target.isDirectory())
        return name + ": is a directory";

    const auto directory = target.getParentDirectory();
    if (!directory.isDirectory())
        return name + ": cannot write here (directory " + directory.getFullPathName() + " does not exist)";
    if (!directory.hasWriteAccess())
        return name + ": cannot write here (directory " + directory.getFullPathName() + " is not writable)";
    if (target.exists() && !target.hasWriteAccess())
        return name + ": cannot be replaced (no write permission)";
    return {};
}

juce::int64 WavOutput::dataBytes(juce::int64 frames, int channels, int bits)
{
    return frames * channels * (bits / 8);
}

juce::int64 WavOutput::fileBytes(juce::int64 frames, int channels, int bits)
{
    // The writer's header has one size for every format (it keeps room to
    // grow into a 64-bit header); the data is padded to an even length.
    constexpr juce::int64 headerBytes = 104;
    const auto data = dataBytes(frames, channels, bits);
    return headerBytes + data + (data & 1);
}

juce::String WavOutput::checkSpace(const juce::File& target, juce::int64 bytesNeeded, juce::int64 bytesFree)
{
    if (bytesNeeded <= bytesFree)
        return {};
    return target.getFullPathName() + ": the render needs " + juce::File::descriptionOfSizeInBytes(bytesNeeded)
           + " but only " + juce::File::descriptionOfSizeInBytes(std::max<juce::int64>(0, bytesFree)) + " is free in "
           + target.getParentDirectory().getFullPathName();
}

juce::int64 bytesFreeOn(const juce::File& directory)
{
    return directory.getBytesFreeOnVolume();
}

bool WavOutput::open(const juce::File& target, double sampleRate, int channels, int bits, juce::String& error)
{
    targetFile = target;
    outputChannels = channels;
    bitsPerSample = bits;
    samplesWritten = 0;
    if (error = checkTarget(target); error.isNotEmpty())
        return false;

    temporary = std::make_unique<juce::TemporaryFile>(target);
    auto fileStream = std::make_unique<juce::FileOutputStream>(temporary->getFile());
    if (!fileStream->openedOk())
    {
        error = target.getFullPathName() + ": cannot write here (" + fileStream->getStatus().getErrorMessage() + ")";
        return false;
    }

    juce::WavAudioFormat wav;
    auto* raw = fileStream.get();
    writer.reset(wav.createWriterFor(raw, sampleRate, (unsigned int) channels, bits, {}, 0));
    if (writer == nullptr)
    {
        error = target.getFullPathName() + ": the WAV format cannot hold " + juce::String(bits) + "-bit samples at "
                + juce::String(sampleRate) + " Hz";
        return false;
    }
    fileStream.release(); // the writer owns the stream now
    stream = raw;
    return true;
}

bool WavOutput::write(const juce::AudioBuffer<float>& block, int numSamples)
{
    if (writer == nullptr)
        return false;

    samplesWritten += numSamples;
    if (outputChannels == 1 && block.getNumChannels() >= 2)
    {
        mix.setSize(1, numSamples, false, false, true);
        const float* left = block.getReadPointer(0);
        const float* right = block.getReadPointer(1);
        float* out = mix.getWritePointer(0);
        for (int i = 0; i < numSamples; ++i)
            out[i] = (left[i] + right[i]) / 2.0f;
        return writer->writeFromAudioSampleBuffer(mix, 0, numSamples) && stream->getStatus().wasOk();
    }
    return writer->writeFromAudioSampleBuffer(block, 0, numSamples) && stream->getStatus().wasOk();
}

bool WavOutput::commit(juce::String& error)
{
    const auto name = targetFile.getFullPathName();
    if (writer == nullptr)
    {
        error = name + ": nothing was written";
        return false;
    }

    const bool flushed = writer->flush() && stream->getStatus().wasOk();
    writer.reset(); // writes the final header and closes the stream
    stream = nullptr;

    // The stream is closed by the writer; a short file means a write failed.
    if (!flushed || temporary->getFile().getSize() < dataBytes(samplesWritten, outputChannels, bitsPerSample) + 44)
    {
        error = name + ": writing the temporary file failed";
        return false;
    }
    if (!temporary->overwriteTargetFileWithTemporary())
    {
        error = name + ": could not be replaced by the finished render";
        return false;
    }
    return true;
}

} // namespace kelrender
