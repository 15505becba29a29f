#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace kelrender
{

// A file itself rather than a name for it: two paths, relative or absolute,
// through symbolic links or hard links, name the same file exactly when their
// identities are equal.
struct FileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// The identity of the file a path names, links followed; nothing when no file is there.
std::optional<FileIdentity> identityOf(const juce::File& file);

// The identity of an open file descriptor's file; nothing when it is closed.
std::optional<FileIdentity> identityOfDescriptor(int fd);

struct InputFile
{
    juce::MemoryBlock bytes;
    FileIdentity identity;
    juce::String error; // "PATH: what is wrong", empty when read
    bool ok() const { return error.isEmpty(); }
};

// Reads an input file whole. Only a regular file of at most maxBytes is read:
// a named pipe, a device, a directory or a socket is refused without waiting
// for it (the path is examined before it is opened, opened without blocking and
// examined again once open), and so is a file larger than the limit, before a
// byte is read (`tooLarge` ends that message).
InputFile readInputFile(const juce::File& file, juce::int64 maxBytes, const juce::String& tooLarge);

} // namespace kelrender
