#include "OutputTarget.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kelrender
{

namespace
{

// The system gives up after this many links in one path, and so do we.
constexpr int maximumLinks = 40;

// The file a chain of symbolic links ends at (which need not exist), or an
// empty file for a loop.
juce::File followLinks(juce::File file)
{
    for (int i = 0; i <= maximumLinks; ++i)
    {
        struct stat info {};
        if (::lstat(file.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISLNK(info.st_mode))
            return file;

        char link[PATH_MAX + 1];
        const auto length = ::readlink(file.getFullPathName().toRawUTF8(), link, PATH_MAX);
        if (length < 0)
            return file;
        file = file.getParentDirectory().getChildFile(juce::String::fromUTF8(link, (int) length));
    }
    return {};
}

mode_t currentUmask()
{
    const auto mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

OutputTarget examineOutput(const juce::File& target)
{
    OutputTarget t;
    const auto name = target.getFullPathName();
    const auto* given = name.toRawUTF8();

    struct stat info {};
    if (::stat(given, &info) == 0 && !S_ISREG(info.st_mode))
    {
        // Opened by the name given: the system follows the links, even those
        // that name no path, such as /dev/stdout.
        t.file = target;
        if (S_ISDIR(info.st_mode))
            t.error = name + ": is a directory";
        else if (S_ISBLK(info.st_mode))
            t.error = name + ": is a block device; a render is not written over a disk";
        else if (S_ISSOCK(info.st_mode))
            t.error = name + ": is a socket";
        else if (::access(given, W_OK) != 0)
            t.error = name + ": cannot be written (no write permission)";
        else
            t.kind = OutputTarget::Kind::stream;
        return t;
    }

    // A file, or nothing yet: replaced or made where the links end.
    t.file = followLinks(target);
    if (t.file == juce::File())
    {
        t.error = name + ": too many symbolic links (a loop?)";
        return t;
    }
    const auto path = t.file.getFullPathName();
    const auto shown = path == name ? name : name + " (" + path + ")";
    const auto directory = t.file.getParentDirectory();
    const bool exists = ::stat(path.toRawUTF8(), &info) == 0;
    if (!directory.isDirectory())
        t.error = shown + ": cannot write here (directory " + directory.getFullPathName() + " does not exist)";
    else if (exists && !S_ISREG(info.st_mode))
        t.error = shown + ": not a regular file";
    else if (exists && ::access(path.toRawUTF8(), W_OK) != 0)
        t.error = shown + ": cannot be replaced (no write permission)";
    else if (::access(directory.getFullPathName().toRawUTF8(), W_OK) != 0)
        t.error = shown + ": cannot write here (directory " + directory.getFullPathName() + " is not writable)";
    else
        t.kind = exists ? OutputTarget::Kind::regularFile : OutputTarget::Kind::newFile;
    t.mode = exists ? (info.st_mode & 07777) : (0666 & ~currentUmask());
    return t;
}

} // namespace kelrender
