#include "InputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelrender
{

namespace
{

juce::String kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// Why a path that is not a regular file is refused.
juce::String notRegular(mode_t mode)
{
    return S_ISDIR(mode) ? juce::String("is a directory") : "is " + kindOf(mode) + ", not a regular file";
}

// Closes a descriptor when it goes out of scope.
struct Descriptor
{
    explicit Descriptor(int d) : fd(d) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

} // namespace

std::optional<FileIdentity> identityOf(const juce::File& file)
{
    struct stat info {};
    if (::stat(file.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;
    return FileIdentity { (std::uint64_t) info.st_dev, (std::uint64_t) info.st_ino };
}

std::optional<FileIdentity> identityOfDescriptor(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    return FileIdentity { (std::uint64_t) info.st_dev, (std::uint64_t) info.st_ino };
}

InputFile readInputFile(const juce::File& file, juce::int64 maxBytes, const juce::String& tooLarge)
{
    InputFile result;
    const auto name = file.getFullPathName();
    const auto* path = name.toRawUTF8();

    auto fail = [&](const juce::String& what) {
        result.error = name + ": " + what;
        result.bytes.reset();
        return result;
    };
    auto failWithErrno = [&](int error) {
        return fail(error == ENOENT ? juce::String("no such file")
                                    : "cannot be read (" + juce::String(std::strerror(error)) + ")");
    };

    // A named pipe would block open() until a writer came; a device may never end.
    struct stat info {};
    if (::stat(path, &info) != 0)
        return failWithErrno(errno);
    if (!S_ISREG(info.st_mode))
        return fail(notRegular(info.st_mode));
    if (info.st_size > maxBytes)
        return fail(tooLarge + " (" + juce::String((juce::int64) info.st_size) + " bytes)");

    // The path may have been replaced since: opened without blocking, the open
    // file is what counts.
    Descriptor in(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (in.fd < 0)
        return failWithErrno(errno);
    if (::fstat(in.fd, &info) != 0)
        return failWithErrno(errno);
    if (!S_ISREG(info.st_mode))
        return fail(notRegular(info.st_mode));
    result.identity = { (std::uint64_t) info.st_dev, (std::uint64_t) info.st_ino };

    // One byte more than allowed tells a file that grew apart.
    result.bytes.setSize((size_t) std::min<juce::int64>(info.st_size, maxBytes) + 1);
    size_t filled = 0;
    for (;;)
    {
        if (filled == result.bytes.getSize())
        {
            if ((juce::int64) filled > maxBytes)
                return fail(tooLarge);
            result.bytes.setSize(std::min<size_t>(filled * 2 + 4096, (size_t) maxBytes + 1));
        }
        const auto got = ::read(in.fd, static_cast<char*>(result.bytes.getData()) + filled,
                                result.bytes.getSize() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failWithErrno(errno);
        if (got == 0)
            break;
        filled += (size_t) got;
    }
    result.bytes.setSize(filled);
    return result;
}

} // namespace kelrender
