#include "WavOutput.h"

#include "WavHeader.h"

#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelrender
{

namespace
{

// Writes all of the bytes, through interrupted and partial writes; the error
// number of a failure, 0 on success.
int writeAll(int fd, const char* bytes, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : EIO;
        bytes += written;
        size -= (size_t) written;
    }
    return 0;
}

juce::String systemError(int error)
{
    return juce::String(std::strerror(error));
}

// The temporary file's name: hidden, next to the destination. A long
// destination name is left out of it, to stay within the length of a name.
std::string temporaryPattern(const juce::File& destination)
{
    const auto name = destination.getFileName().toStdString();
    const auto shown = name.size() <= 200 ? name : std::string("kelvatro-render");
    return (destination.getParentDirectory().getFullPathName().toStdString() + "/." + shown + ".XXXXXX");
}

// Holds SIGINT and SIGTERM back while the temporary file and the path the
// signal handler reads disagree (it is made or renamed, the path not yet
// stored or cleared).
struct SignalsHeld
{
    SignalsHeld()
    {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        ::pthread_sigmask(SIG_BLOCK, &held, &previous);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous, nullptr); }

    sigset_t previous;
};

} // namespace

// The writer's output: the samples go to the file descriptor as they come.
// The header's place at the start is WavOutput's own (it is written when the
// length is known), so what the writer puts there is left out.
class WavOutput::Stream : public juce::OutputStream
{
public:
    Stream(int descriptor, int& errorNumber) : fd(descriptor), error(errorNumber) {}

    bool write(const void* data, size_t size) override
    {
        const auto* bytes = static_cast<const char*>(data);
        if (position < wavHeaderBytes)
        {
            const auto skipped = std::min<size_t>(size, (size_t) (wavHeaderBytes - position));
            bytes += skipped;
            size -= skipped;
            position += (juce::int64) skipped;
        }
        if (size == 0)
            return true;
        if (position != appended)
            error = ESPIPE; // samples are only ever appended
        else
            error = error != 0 ? error : writeAll(fd, bytes, size);
        if (error != 0)
            return false;
        position += (juce::int64) size;
        appended = position;
        return true;
    }

    juce::int64 getPosition() override { return position; }

    // The writer goes back only to the header's place.
    bool setPosition(juce::int64 newPosition) override
    {
        if (newPosition != appended && newPosition >= wavHeaderBytes)
            return false;
        position = newPosition;
        return true;
    }

    void flush() override {}

private:
    int fd;
    int& error;
    juce::int64 position = 0;
    juce::int64 appended = wavHeaderBytes;
};

WavOutput::~WavOutput()
{
    writer.reset();
    if (fd >= 0)
        ::close(fd);
    removeTemporary();
}

void WavOutput::removeTemporary()
{
    if (temporaryPath.empty())
        return;
    if (temporarySlot != nullptr)
        temporarySlot->store(nullptr);
    ::unlink(temporaryPath.c_str());
    temporaryPath.clear();
}

juce::String WavOutput::checkTarget(const juce::File& target)
{
    return examineOutput(target).error;
}

juce::int64 WavOutput::dataBytes(juce::int64 frames, int channels, int bits)
{
    return frames * channels * (bits / 8);
}

juce::int64 WavOutput::fileBytes(juce::int64 frames, int channels, int bits)
{
    const auto data = dataBytes(frames, channels, bits);
    return wavHeaderBytes + data + (data & 1);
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

juce::String WavOutput::writeError() const
{
    return writeErrno != 0 ? systemError(writeErrno) : juce::String();
}

bool WavOutput::open(const juce::File& target, double sampleRate, int channels, int bits, juce::String& error,
                     juce::int64 frames, TemporaryFileSlot* slot)
{
    targetFile = target;
    outputChannels = channels;
    bitsPerSample = bits;
    rate = sampleRate;
    samplesWritten = 0;
    temporarySlot = slot;

    const auto where = examineOutput(target);
    if (error = where.error; error.isNotEmpty())
        return false;
    destinationFile = where.file;
    direct = where.kind == OutputTarget::Kind::stream;
    const auto name = target.getFullPathName();

    if (direct)
    {
        // Without a reader a named pipe would hold open() forever.
        fd = ::open(destinationFile.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
        {
            error = name + (errno == ENXIO ? juce::String(": a named pipe that no program reads from")
                                           : ": cannot write here (" + systemError(errno) + ")");
            return false;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    else
    {
        auto pattern = temporaryPattern(destinationFile);
        const SignalsHeld held;
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
        {
            error = name + ": cannot write here (" + systemError(errno) + ")";
            return false;
        }
        temporaryPath = pattern;
        if (temporarySlot != nullptr)
            temporarySlot->store(temporaryPath.c_str());
        ::fchmod(fd, where.mode);
    }

    const auto header = wavHeader(frames, channels, bits, sampleRate);
    if (const int failed = writeAll(fd, static_cast<const char*>(header.getData()), header.getSize()); failed != 0)
    {
        error = name + ": writing failed (" + systemError(failed) + ")";
        return false;
    }

    juce::WavAudioFormat wav;
    auto output = std::make_unique<Stream>(fd, writeErrno);
    writer.reset(wav.createWriterFor(output.get(), sampleRate, (unsigned int) channels, bits, {}, 0));
    if (writer == nullptr)
    {
        error = name + ": the WAV format cannot hold " + juce::String(bits) + "-bit samples at "
                + juce::String(sampleRate) + " Hz";
        return false;
    }
    stream = output.release(); // the writer owns the stream now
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
        return writer->writeFromAudioSampleBuffer(mix, 0, numSamples) && writeErrno == 0;
    }
    return writer->writeFromAudioSampleBuffer(block, 0, numSamples) && writeErrno == 0;
}

bool WavOutput::commit(juce::String& error)
{
    const auto name = targetFile.getFullPathName();
    if (writer == nullptr)
    {
        error = name + ": nothing was written";
        return false;
    }

    writer.reset(); // pads the samples to an even length
    stream = nullptr;
    if (writeErrno == 0 && !direct)
    {
        // The length is known now: the header goes in its place.
        const auto header = wavHeader(samplesWritten, outputChannels, bitsPerSample, rate);
        if (::pwrite(fd, header.getData(), header.getSize(), 0) != (ssize_t) header.getSize())
            writeErrno = errno != 0 ? errno : EIO;
    }
    if (::close(fd) != 0 && writeErrno == 0)
        writeErrno = errno;
    fd = -1;

    if (writeErrno != 0)
    {
        error = name + ": writing failed (" + writeError() + ")";
        return false;
    }
    if (direct)
        return true;

    const SignalsHeld held;
    if (::rename(temporaryPath.c_str(), destinationFile.getFullPathName().toRawUTF8()) != 0)
    {
        error = name + ": could not be replaced by the finished render (" + systemError(errno) + ")";
        return false;
    }
    if (temporarySlot != nullptr)
        temporarySlot->store(nullptr);
    temporaryPath.clear();
    return true;
}

} // namespace kelrender
