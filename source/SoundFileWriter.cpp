#include "SoundFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace kelsound
{

namespace
{

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The path with every symbolic link at its end replaced by what it names, as
// far as the chain goes (a dangling link gives the missing file it names).
std::string linkTarget(std::string path)
{
    for (int hops = 0; hops < 40; ++hops)
    {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;

        std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
        const auto length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<size_t>(length) >= target.size())
            return path;
        target.resize(static_cast<size_t>(length));
        path = target.front() == '/' ? target : folderOf(path) + "/" + target;
    }
    return path; // a loop: opening it fails below
}

bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const auto n = pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void syncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        fsync(fd);
        close(fd);
    }
}

// A new hidden file beside `path`, opened for writing; its name is short
// whatever the target's, so that it fits wherever the target does.
int createTemporary(const std::string& folder, std::string& name)
{
    std::random_device entropy;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        char suffix[9];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(entropy()));
        name = folder + "/" + savingPrefix + suffix;
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool replaceByRename(const std::string& path, const std::string& bytes, const struct stat* old)
{
    const auto folder = folderOf(path);
    std::string temporary;
    const int fd = createTemporary(folder, temporary);
    if (fd < 0)
        return false;

    bool ok = writeAll(fd, bytes);
    if (ok && old != nullptr)
    {
        // The old file's owner where we may set it (as root), and its mode.
        if (fchown(fd, old->st_uid, old->st_gid) != 0)
            errno = 0;
        ok = fchmod(fd, old->st_mode & 07777) == 0;
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
    {
        unlink(temporary.c_str());
        return false;
    }
    syncFolder(folder);
    return true;
}

bool rewriteInPlace(const std::string& path, const std::string& bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // Reserving the space first means a full disk refuses the save before a
    // byte of the old content is overwritten.
    const int reserved = bytes.empty() ? 0 : posix_fallocate(fd, 0, static_cast<off_t>(bytes.size()));
    bool ok = reserved == 0 || reserved == EOPNOTSUPP || reserved == EINVAL;
    ok = ok && writeAll(fd, bytes) && ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

} // namespace

bool writeFileSafely(const std::string& chosen, const std::string& bytes)
{
    const auto path = linkTarget(chosen);
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return errno == ENOENT && replaceByRename(path, bytes, nullptr);
    if (!S_ISREG(info.st_mode))
        return false;
    return info.st_nlink > 1 ? rewriteInPlace(path, bytes) : replaceByRename(path, bytes, &info);
}

} // namespace kelsound
