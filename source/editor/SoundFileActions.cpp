#include "SoundFileActions.h"

#include "UserSounds.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace keleditor
{

namespace
{

// rename(2) that fails with EEXIST instead of replacing an existing file.
bool renameNoReplace(const std::string& from, const std::string& to)
{
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // A file system without the flag: a hard link cannot replace a file.
    if (::link(from.c_str(), to.c_str()) == 0)
    {
        ::unlink(from.c_str());
        return true;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP)
        return false;
    // Nor hard links: a plain rename after a look.
    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0)
    {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// A path as the trash's info file writes it: every byte outside the
// unreserved characters and "/" as %XX.
std::string escapedPath(const std::string& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char byte : path)
    {
        const auto c = static_cast<unsigned char>(byte);
        if (std::isalnum(c) != 0 || std::strchr("/-_.~", c) != nullptr)
            out += static_cast<char>(c);
        else
            out += { '%', hex[c >> 4], hex[c & 15] };
    }
    return out;
}

bool makeFolder(const std::string& path)
{
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

RenameOutcome renameSoundFile(const std::string& path, const juce::File& shown, const juce::String& typed)
{
    const auto name = typed.trim();
    if (name.isEmpty())
        return { {}, "Type a name for the sound." };
    for (const auto c : name)
        if (c == '/' || c < 32 || c == 127)
            return { {}, "A name cannot hold \"/\" or control characters." };

    const auto target = soundFileToWrite(shown.getSiblingFile(name));
    if (target == shown)
        return { target, {} };
    if (target.exists())
        return { {}, "A sound named \"" + target.getFileNameWithoutExtension() + "\" already exists." };

    const auto folder = std::filesystem::path(path).parent_path();
    const auto to = (folder / target.getFileName().toStdString()).string();
    if (!renameNoReplace(path, to))
    {
        if (errno == EEXIST)
            return { {}, "A sound named \"" + target.getFileNameWithoutExtension() + "\" already exists." };
        return { {}, "The sound could not be renamed: " + juce::String(std::strerror(errno)) + "." };
    }
    return { target, {} };
}

bool moveToTrash(const std::string& path, const juce::File& dataHome)
{
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    if (error)
        return false;
    const auto trash = dataHome.getChildFile("Trash").getFullPathName().toStdString();
    if (!dataHome.createDirectory() || !makeFolder(trash) || !makeFolder(trash + "/files") || !makeFolder(trash + "/info"))
        return false;

    char date[32];
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const auto info = "[Trash Info]\nPath=" + escapedPath(absolute.string()) + "\nDeletionDate=" + date + "\n";

    // The info file claims the name first; a name taken already gets a number.
    const auto stem = absolute.stem().string();
    const auto ending = absolute.extension().string();
    for (int n = 1; n < 10000; ++n)
    {
        const auto name = n == 1 ? stem + ending : stem + "." + std::to_string(n) + ending;
        const auto infoPath = trash + "/info/" + name + ".trashinfo";
        const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const bool written = ::write(fd, info.data(), info.size()) == static_cast<ssize_t>(info.size());
        const bool closed = ::close(fd) == 0;
        if (written && closed && renameNoReplace(absolute.string(), trash + "/files/" + name))
            return true;
        const bool taken = errno == EEXIST;
        ::unlink(infoPath.c_str());
        if (!taken)
            return false;
    }
    return false;
}

bool deleteForGood(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

} // namespace keleditor
